// Program entry. The main window is not there yet: this build checks the data files only.
#include <cstdio>

int main()
{
    std::puts("Davudor: the main window is not there yet; ./test.sh runs what is built.");
    return 0;
}
