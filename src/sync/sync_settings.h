// How this machine syncs a data folder: the server's address as typed, the calendar chosen, the
// user name, whether syncing is on, and a certificate the user chose to trust. Kept per machine
// under $XDG_CONFIG_HOME (by default ~/.config), davudor/sync/, one file per data folder: the
// folder itself may be shared with other computers. Never the password.
#pragma once

#include "file_io.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace davudor {

struct sync_settings {
    QString address;       // as the user typed it
    QUrl calendar;         // the calendar chosen
    QString calendar_name; // its name, as the server gave it
    QString user;
    bool enabled = false;
    QString trusted_certificate; // SHA-256 fingerprint, hex; empty for none
    QString trusted_host;        // the server it is trusted for
    friend bool operator==(const sync_settings&, const sync_settings&) = default;
};

QString sync_settings_path(const QString& data_folder);
// The settings kept for a data folder; defaults when there are none or they cannot be read.
sync_settings read_sync_settings(const QString& data_folder);
write_outcome write_sync_settings(const QString& data_folder, const sync_settings& settings);

} // namespace davudor
