// The string grid as screen readers see it: a table whose rows and columns are the grid's, each
// cell named by the grid, the heading rows as column headings, and a press on a cell doing what a
// double-click does.
#pragma once

namespace davudor {

// Makes Qt's accessibility use the grid's table for every string grid; once is enough.
void install_string_grid_accessibility();

} // namespace davudor
