// The sync settings: the server's address, the user name and password, a button that connects and
// lists the user's calendars, the choice of one, and whether to sync. A certificate that does not
// check is trusted only after the user has seen its fingerprint.
#pragma once

#include "modal_form.h"
#include "sync_service.h"
#include "sync_settings.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace davudor {

inline constexpr QSize SYNC_DIALOG_SIZE{400, 292};

struct sync_dialog_answer {
    sync_settings settings;
    QString password;
};

class sync_dialog : public modal_form {
    Q_OBJECT
public:
    using finder = std::function<void(const QUrl& address, const QString& user, const QString& password,
                                      const QString& trusted_certificate, std::function<void(const calendar_search&)>)>;

    // find lists calendars; nothing when the sync library could not be loaded.
    sync_dialog(QWidget* owner, const sync_settings& settings, const QString& password, finder find);

    // Shows the dialog modally; nothing when it was cancelled or closed by its frame.
    std::optional<sync_dialog_answer> ask();

private:
    void search();
    void found(const calendar_search& result, const QUrl& address);
    void update_buttons();

    finder find_;
    sync_settings settings_;
    QLineEdit* address_edit_;
    QLineEdit* user_edit_;
    QLineEdit* password_edit_;
    QPushButton* search_button_;
    QLabel* search_note_;
    QComboBox* calendar_box_;
    QCheckBox* enabled_box_;
    QPushButton* save_button_;
    QPushButton* cancel_button_;
    bool searching_ = false;
};

} // namespace davudor
