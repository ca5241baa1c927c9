// Where a start from the desktop menu keeps the data files: a folder of the program's own under
// the user's data home, so a menu start never scatters files into the home folder.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace davudor {

// "$XDG_DATA_HOME/davudor" when that variable holds an absolute path, else
// "$HOME/.local/share/davudor"; empty when neither says where the home folder is.
// environment(name) gives a variable's value, empty when it is not set.
QString data_folder_path(const std::function<QString(const char*)>& environment);

// Creates the folder (and the folders above it) when missing, checks that files can be written
// there and makes it the working directory. On failure: the message for the user, naming the
// folder, with nothing created outside the folder's own path and the working directory as it was.
std::optional<QString> enter_data_folder(const QString& folder);

} // namespace davudor
