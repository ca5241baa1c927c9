/*
 * Lets the user enter a server account, look for its calendars, choose one and hand the settings
 * back. search() gives the typed address and login to the finder, whose answer comes to found();
 * that fills the list, or asks about the certificate and searches again. What can be clicked is
 * worked out in update_buttons() from searching_, the address and the list, so it has to run after
 * a change to these. The caller's settings stay untouched: the dialog works on a copy, which ask()
 * returns with the fields' contents.
 */
#include "sync_dialog.h"

#include "outer_size.h"
#include "sync_words.h"
#include "toolkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace davudor {

namespace {

// Results of exec(). ask() takes anything other than SAVE as cancelled.
constexpr int SAVE = 1;
constexpr int CANCEL = -1;

} // namespace

sync_dialog::sync_dialog(QWidget* owner, const sync_settings& settings, const QString& password, finder find)
    : modal_form(owner)
    , find_(std::move(find))
    , settings_(settings)
{
    setObjectName(QStringLiteral("sync_dialog"));
    setWindowTitle(QString::fromUtf8("同期の設定"));

    QLabel* address_label = label("address_label", QString::fromUtf8("サーバーのアドレス"), {12, 16});
    address_edit_ = control<QLineEdit>("address_edit", {130, 12, 258, 20});
    QLabel* user_label = label("user_label", QString::fromUtf8("ユーザー名"), {12, 44});
    user_edit_ = control<QLineEdit>("user_edit", {130, 40, 258, 20});
    QLabel* password_label = label("password_label", QString::fromUtf8("パスワード"), {12, 72});
    password_edit_ = control<QLineEdit>("password_edit", {130, 68, 258, 20});
    password_edit_->setEchoMode(QLineEdit::Password);
    search_button_ = control<QPushButton>("search_button", {130, 96, 140, 25}, QString::fromUtf8("カレンダーを探す"));
    search_note_ = control<QLabel>("search_note", {12, 126, 376, 44});
    search_note_->setWordWrap(true);
    search_note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* calendar_label = label("calendar_label", QString::fromUtf8("カレンダー"), {12, 178});
    calendar_box_ = control<QComboBox>("calendar_box", {130, 174, 258, 22});
    enabled_box_ = control<QCheckBox>("enabled_box", {130, 202, 258, 18}, QString::fromUtf8("このカレンダーと同期する"));
    save_button_ = result_button("save_button", QString::fromUtf8("保存"), SAVE, {196, 228, 89, 25});
    cancel_button_ = result_button("cancel_button", QString::fromUtf8("キャンセル"), CANCEL, {299, 228, 89, 25});

    tie_label(address_label, address_edit_, QString::fromUtf8("サーバーのアドレス"));
    tie_label(user_label, user_edit_, QString::fromUtf8("ユーザー名"));
    tie_label(password_label, password_edit_, QString::fromUtf8("パスワード"));
    tie_label(calendar_label, calendar_box_, QString::fromUtf8("カレンダー"));
    set_tab_order({address_edit_, user_edit_, password_edit_, search_button_, calendar_box_, enabled_box_,
                   save_button_, cancel_button_});

    address_edit_->setText(settings.address);
    address_edit_->setPlaceholderText(QStringLiteral("https://"));
    user_edit_->setText(settings.user);
    password_edit_->setText(password);
    // The saved calendar is listed without a search, so the other settings can be changed without
    // reaching the server. Its URL is shown when it has no name. The URL is also the item's data,
    // which ask() reads back.
    if (settings.calendar.isValid())
        calendar_box_->addItem(settings.calendar_name.isEmpty() ? settings.calendar.toString() : settings.calendar_name,
                               settings.calendar);
    enabled_box_->setChecked(settings.enabled);
    // Tests the member, since the parameter has been moved from.
    if (!find_)
        search_note_->setText(QString::fromUtf8("同期の部品を読み込めないため、カレンダーを探せません。"));

    // Connected after the fields are filled, so filling them does not run update_buttons() on a
    // half-filled form. The single call below sets the first state.
    connect(search_button_, &QPushButton::clicked, this, [this] { search(); });
    connect(address_edit_, &QLineEdit::textChanged, this, [this] { update_buttons(); });
    connect(calendar_box_, &QComboBox::currentIndexChanged, this, [this] { update_buttons(); });
    connect(enabled_box_, &QCheckBox::toggled, this, [this] { update_buttons(); });
    update_buttons();
    give_outer_size(this, SYNC_DIALOG_SIZE);
}

void sync_dialog::update_buttons()
{
    // An address of spaces alone counts as empty, and one search has to end before the next
    // begins.
    search_button_->setEnabled(!searching_ && find_ && !address_edit_->text().trimmed().isEmpty());
    // Syncing needs a calendar; settings without one may still be kept, with syncing off.
    enabled_box_->setEnabled(calendar_box_->count() > 0);
    // Disabling alone would leave the tick in place. Removing it emits toggled and so runs this
    // method once more, which then finds nothing left to change.
    if (calendar_box_->count() == 0)
        enabled_box_->setChecked(false);
    // Saving waits for the answer, because found() may replace the list that the choice is taken
    // from.
    save_button_->setEnabled(!searching_);
}

void sync_dialog::search()
{
    // fromUserInput() also takes an address typed without a scheme. A local path can become a
    // valid file URL, which is why the host is checked as well.
    QUrl address = QUrl::fromUserInput(address_edit_->text().trimmed());
    if (!address.isValid() || address.host().isEmpty()) {
        search_note_->setText(QString::fromUtf8("アドレスを読めません。"));
        return;
    }
    // Set before the finder is called, so an answer that comes at once can clear it again.
    searching_ = true;
    search_note_->setText(QString::fromUtf8("探しています…"));
    update_buttons();
    const QString trusted = settings_.trusted_host == address.host() ? settings_.trusted_certificate : QString();
    // The answer may come after the dialog has been destroyed; the pointer is null then and the
    // answer is dropped.
    QPointer<sync_dialog> self(this);
    find_(address, user_edit_->text(), password_edit_->text(), trusted, [self, address](const calendar_search& result) {
        if (self)
            self->found(result, address);
    });
}

// The address is the one that was searched, not read from the field again, so trust is recorded
// for the host that showed the certificate.
void sync_dialog::found(const calendar_search& result, const QUrl& address)
{
    searching_ = false;
    if (result.state == calendar_search::status::certificate && !result.fingerprint.isEmpty()) {
        search_note_->setText(calendar_search_text(result));
        update_buttons();
        if (confirm(certificate_question(address.host(), result.fingerprint), QString::fromUtf8("信頼して接続する"),
                    "certificate_question", QString::fromUtf8("やめる"))) {
            // With these two set, the new search() finds the same host and passes the fingerprint
            // on. They reach the caller only when the dialog is saved.
            settings_.trusted_certificate = result.fingerprint;
            settings_.trusted_host = address.host();
            search();
        }
        return;
    }
    search_note_->setText(calendar_search_text(result));
    if (result.state == calendar_search::status::ok) {
        // The choice is remembered by URL before the list is cleared. If the new list has it, it
        // is chosen again; if not, findData() gives -1 and the first calendar is taken. In an
        // empty list nothing is selected.
        const QUrl chosen = calendar_box_->currentData().toUrl();
        calendar_box_->clear();
        for (const found_calendar& c : result.calendars)
            calendar_box_->addItem(c.name, c.url);
        const int again = calendar_box_->findData(chosen);
        calendar_box_->setCurrentIndex(again >= 0 ? again : 0);
    }
    update_buttons();
}

std::optional<sync_dialog_answer> sync_dialog::ask()
{
    if (exec() != SAVE)
        return std::nullopt;
    sync_dialog_answer answer;
    // Starts from the dialog's copy, so a certificate accepted during a search goes along with the
    // fields.
    answer.settings = settings_;
    answer.settings.address = address_edit_->text().trimmed();
    answer.settings.user = user_edit_->text();
    answer.settings.calendar = calendar_box_->currentData().toUrl();
    answer.settings.calendar_name = calendar_box_->currentText();
    // An empty list gives an invalid URL, so syncing is never reported as on without a calendar.
    answer.settings.enabled = enabled_box_->isChecked() && answer.settings.calendar.isValid();
    answer.password = password_edit_->text();
    return answer;
}

} // namespace davudor
