// The "davudor" command on the PATH and in the desktop menu: enters the program's own data folder
// under the user's data home and starts the program there, so every start finds the same files.
#include "data_folder.h"
#include "toolkit.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef DAVUDOR_PROGRAM_FROM_LAUNCHER
#error "the program's path relative to the launcher's folder is set by the build"
#endif

namespace {

QString environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QFile::decodeName(value) : QString();
}

// The launcher's own folder, from the kernel's link to the running file.
std::string own_folder()
{
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    std::string path(buf.data(), static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

int tell(int argc, char** argv, const QString& message)
{
    std::fprintf(stderr, "davudor: %s\n", message.toLocal8Bit().constData());
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return 1;
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Davudor"), message, QMessageBox::Ok);
    box.setFont(davudor::ui_font()); // every character in the program's font, digits included
    box.exec();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The user's language for the C library too, as the program has it, so that the reasons it
    // gives (strerror) follow the Japanese sentences in the same language.
    std::setlocale(LC_ALL, "");
    const QString folder = davudor::data_folder_path(environment);
    if (const std::optional<QString> error = davudor::enter_data_folder(folder))
        return tell(argc, argv, *error);

    const std::string program = own_folder() + "/" DAVUDOR_PROGRAM_FROM_LAUNCHER;
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    args[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), args.data());
    return tell(argc, argv,
                QString::fromUtf8("%1 を起動できません。\n%2")
                    .arg(QFile::decodeName(program.c_str()), QString::fromLocal8Bit(std::strerror(errno))));
}
