// Where a user's lock and socket for the data folders live: a folder of that user alone, decided
// from the user id and the password database, never from the environment, so that a start from
// the menu, one from a terminal and one over ssh all find the same lock.
#pragma once

#include <QString>

namespace davudor {

// "/run/user/<uid>" when it is a real folder (not a link) of this user with mode 0700, else
// "<home>/.cache/davudor/runtime" with the home folder from the password database (not $HOME);
// empty when the user has no absolute home folder there.
QString user_runtime_folder();

// Makes the missing levels of an absolute folder, each with mode 0700; levels that exist are left
// as they are. Empty on success, else why not, for the user.
QString make_private_folder(const QString& folder);

// Why the folder cannot hold the lock and the socket, for the user; empty when it is a folder
// (not a link) owned by this user with no permission for the group or others.
QString private_folder_problem(const QString& folder);

} // namespace davudor
