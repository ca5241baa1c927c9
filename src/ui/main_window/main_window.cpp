// The main window itself: its controls, the month grid and its navigation, the layout.
#include "main_window.h"

#include "book_messages.h"
#include "glyphs.h"
#include "main_layout.h"
#include "outer_size.h"
#include "run_handler.h"
#include "text_draw.h"
#include "toolkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <cmath>


namespace davudor {

namespace {

// Heading colours of the grid.
const QColor SUNDAY_HEADING(255, 0, 74);
const QColor SATURDAY_HEADING(0, 164, 255);

// size is the button's fixed size and picture that of the glyph inside it. The button takes no
// focus, so clicking it leaves the keyboard where it was, such as on a day in the grid.
QToolButton* image_button(QWidget* parent, const char* name, int triangles, bool left, QSize size, QSize picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(triangle_glyph(triangles, left, picture.width(), picture.height()));
    button->setIconSize(picture);
    button->setFixedSize(size);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

QSize clamp_outer_size(QSize requested, QSize available)
{
    // The upper limit is never below the minimum, because std::clamp is undefined when its bounds
    // cross. With a minimum width of 400 and 300 available, the result would be 400: the window
    // keeps its minimum and exceeds the space.
    const int max_w = std::max(available.width(), MIN_WINDOW_SIZE.width());
    const int max_h = std::max(available.height(), MIN_WINDOW_SIZE.height());
    return {std::clamp(requested.width(), MIN_WINDOW_SIZE.width(), max_w),
            std::clamp(requested.height(), MIN_WINDOW_SIZE.height(), max_h)};
}

// The order matters. The listener is set once the controls exist, because show_book writes to the
// caption, the grid and the buttons; it is set before start_up so that changes the book reports
// from there on reach the window.
main_window::main_window(const QString& folder, QWidget* parent)
    : QWidget(parent)
    , book_(folder)
    , folder_(folder)
{
    build_controls();
    build_sync_controls();
    book_.set_listener([this] { show_book(); });
    start_up();
    // The window opens with the keyboard in the grid, on today.
    focus_today();
}

// Creates the widgets, gives them their names and fixed sizes, and connects their signals last.
// Positions that depend on the window's size are left to lay_out. Widgets are owned by their Qt
// parents, so the raw pointers are not deleted by hand.
void main_window::build_controls()
{
    setObjectName(QStringLiteral("main_window"));
    setWindowTitle(QStringLiteral("Davudor"));
    setFont(ui_font());
    // The form takes the button face colour as its background; setAutoFillBackground makes Qt
    // paint it.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    setMinimumSize(MIN_WINDOW_SIZE);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setTabPosition(QTabWidget::South);
    pages_->setFocusPolicy(Qt::StrongFocus);

    // The three pages are created without a parent; addTab hands them to the tab widget, which
    // owns them from then on.
    calendar_page_ = new QWidget;
    calendar_page_->setObjectName(QStringLiteral("calendar_page"));
    memo_page_ = new QWidget;
    memo_page_->setObjectName(QStringLiteral("memo_page"));
    tool_page_ = new QWidget;
    tool_page_->setObjectName(QStringLiteral("tool_page"));
    pages_->addTab(calendar_page_, QString::fromUtf8("予定表"));
    pages_->addTab(memo_page_, QString::fromUtf8("メモ"));
    pages_->addTab(tool_page_, QString::fromUtf8("機能"));

    // The calendar page: navigation above the grid.
    month_caption_ = new QLabel(calendar_page_);
    month_caption_->setObjectName(QStringLiteral("month_caption"));
    month_caption_->setAlignment(Qt::AlignCenter);
    this_month_button_ = new QPushButton(QString::fromUtf8("今月"), calendar_page_);
    this_month_button_->setObjectName(QStringLiteral("this_month_button"));
    this_month_button_->setFixedSize(37, 17);
    this_month_button_->setFocusPolicy(Qt::TabFocus);
    // Two triangles stand for a year and one for a month. The button is four pixels larger than
    // its picture each way, also for the wider next-year button (17 by 16 around 13 by 12).
    previous_year_button_ = image_button(calendar_page_, "previous_year_button", 2, true, {16, 16}, {12, 12});
    previous_month_button_ = image_button(calendar_page_, "previous_month_button", 1, true, {16, 16}, {12, 12});
    next_month_button_ = image_button(calendar_page_, "next_month_button", 1, false, {16, 16}, {12, 12});
    next_year_button_ = image_button(calendar_page_, "next_year_button", 2, false, {17, 16}, {13, 12});
    previous_year_button_->setAccessibleName(QString::fromUtf8("前の年"));
    previous_month_button_->setAccessibleName(QString::fromUtf8("前の月"));
    next_month_button_->setAccessibleName(QString::fromUtf8("次の月"));
    next_year_button_->setAccessibleName(QString::fromUtf8("次の年"));

    // Row 0 holds the weekday headings and rows 1 to 6 the days. Six weeks are needed at worst: a
    // month of 31 days that starts on a Saturday ends in the 37th cell.
    month_grid_ = new string_grid(7, 7, 1, calendar_page_);
    month_grid_->setObjectName(QStringLiteral("month_grid"));
    month_grid_->set_line_colours(Qt::black, QColor(192, 192, 192));
    month_grid_->set_draw_cell(
        [this](QPainter& p, int col, int row, const QRectF& r, cell_state s) { paint_cell(p, col, row, r, s); });
    // The name is worked out from the book when the grid asks for it and is not stored in the
    // cell, which is why show_book has to announce that the names have changed.
    month_grid_->set_cell_names([this](int col, int row) { return cell_name(col, row); });
    month_grid_->setAccessibleDescription(
        QString::fromUtf8("Enter キーでその日の予定を編集、PageUp・PageDown キーで前後の月、Ctrl キーを押しながらで前後の年、"
                          "Home キーで今月を表示します。"));
    // The filter lets month_key see key presses before the grid handles them as its own.
    month_grid_->installEventFilter(this);
    QFont grid_font = ui_font(false);
    grid_font.setFixedPitch(false);
    // Crisp at 12 pixels: stems on whole pixels, without the grey of anti-aliasing.
    grid_font.setHintingPreference(QFont::PreferFullHinting);
    grid_font.setStyleStrategy(QFont::NoAntialias);
    month_grid_->setFont(grid_font);
    const char* headings[7] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int col = 0; col < 7; ++col)
        month_grid_->set_cell(col, 0, QString::fromUtf8(headings[col]));

    // The memo page: its editor is built when the page is first shown (build_memo_editor).
    memo_note_ = new QLabel(memo_page_);
    memo_note_->setObjectName(QStringLiteral("memo_note"));
    memo_note_->setWordWrap(true);
    memo_note_->hide();

    // The tool page.
    about_label_ = new QLabel(QString::fromUtf8("Davudor スケジュール帳"), tool_page_);
    about_label_->setObjectName(QStringLiteral("about_label"));
    about_label_->move(8, 0);
    about_label_->adjustSize();
    // The tool page's buttons are 25 pixels high and start 36 apart: 24, 60, 96, 132, 168 and 204.
    // Their place does not depend on the window's size, so lay_out leaves them alone.
    save_button_ = new QPushButton(QString::fromUtf8("さりげにデータを保存"), tool_page_);
    save_button_->setObjectName(QStringLiteral("save_button"));
    save_button_->setGeometry(8, 24, 173, 25);
    bulk_delete_button_ = new QPushButton(QString::fromUtf8("スケジュールをまとめて削除"), tool_page_);
    bulk_delete_button_->setObjectName(QStringLiteral("bulk_delete_button"));
    bulk_delete_button_->setGeometry(8, 60, 173, 25);
    // Below the existing buttons, the same size as the bulk delete button and the same step.
    export_button_ = new QPushButton(QString::fromUtf8("iCalendar に書き出す…"), tool_page_);
    export_button_->setObjectName(QStringLiteral("export_button"));
    export_button_->setGeometry(8, 96, 173, 25);
    import_button_ = new QPushButton(QString::fromUtf8("iCalendar を読み込む…"), tool_page_);
    import_button_->setObjectName(QStringLiteral("import_button"));
    import_button_->setGeometry(8, 132, 173, 25);
    undo_button_ = new QPushButton(undo_caption(nullptr), tool_page_);
    undo_button_->setObjectName(QStringLiteral("undo_button"));
    undo_button_->setGeometry(8, 168, 173, 25);
    // Disabled until show_book finds a change to undo; the redo button works the same way.
    undo_button_->setEnabled(false);
    redo_button_ = new QPushButton(redo_caption(nullptr), tool_page_);
    redo_button_->setObjectName(QStringLiteral("redo_button"));
    redo_button_->setGeometry(8, 204, 173, 25);
    redo_button_->setEnabled(false);

    // On the form itself, beside the tabs at the bottom.
    hide_times_box_ = new QCheckBox(QString::fromUtf8("時刻非表示"), this);
    hide_times_box_->setObjectName(QStringLiteral("hide_times_box"));
    hide_times_box_->setFixedSize(81, 17);
    // The box is a sibling of the tab widget, which lay_out stretches over the whole form, so it
    // has to be raised or the tabs would cover it.
    hide_times_box_->raise();

    alarm_timer_ = new QTimer(this);
    alarm_timer_->setObjectName(QStringLiteral("alarm_timer"));
    alarm_timer_->setInterval(ALARM_CHECK_INTERVAL_MS);
    save_retry_timer_ = new QTimer(this);
    save_retry_timer_->setObjectName(QStringLiteral("save_retry_timer"));
    // Fires once per start, so whoever postpones the retry has to start it again.
    save_retry_timer_->setSingleShot(true);

    // Wraps a member function so that it runs through handle. The slot it returns takes no
    // arguments; Qt then drops those of the signal, such as the state of a check box.
    auto handler = [this](void (main_window::*body)()) {
        return [this, body] { handle([this, body] { (this->*body)(); }); };
    };
    connect(hide_times_box_, &QCheckBox::stateChanged, this, handler(&main_window::hide_times_toggled));
    connect(this_month_button_, &QPushButton::clicked, this, handler(&main_window::show_current_month));
    connect(previous_year_button_, &QToolButton::clicked, this, [this] { handle([this] { move_months(-12); }); });
    connect(previous_month_button_, &QToolButton::clicked, this, [this] { handle([this] { move_months(-1); }); });
    connect(next_month_button_, &QToolButton::clicked, this, [this] { handle([this] { move_months(1); }); });
    connect(next_year_button_, &QToolButton::clicked, this, [this] { handle([this] { move_months(12); }); });
    connect(save_button_, &QPushButton::clicked, this, [this] { handle([this] { save(); }); });
    connect(month_grid_, &string_grid::cell_chosen, this,
            [this](int col, int row) { handle([this, col, row] { open_day(col, row); }); });
    connect(bulk_delete_button_, &QPushButton::clicked, this, handler(&main_window::open_bulk_delete));
    // Runs on every switch to the memo page, not just the first, so show_memo has to cope with an
    // editor that already exists.
    connect(pages_, &QTabWidget::currentChanged, this, [this] {
        if (pages_->currentWidget() == memo_page_)
            show_memo();
    });
    connect(export_button_, &QPushButton::clicked, this, handler(&main_window::export_calendar));
    connect(import_button_, &QPushButton::clicked, this, handler(&main_window::import_calendar));
    connect(undo_button_, &QPushButton::clicked, this, handler(&main_window::undo_change));
    connect(redo_button_, &QPushButton::clicked, this, handler(&main_window::redo_change));
    // Whatever page is shown; while the memo has the focus they undo and redo its typing.
    const auto key = [this](QKeySequence keys, void (QPlainTextEdit::*in_memo)(), void (main_window::*in_book)()) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, in_memo, in_book] {
            // memo_edit_ is null until the editor is built, so it is tested before its focus. The
            // memo's own undo and the book's are separate histories, and one key press reaches
            // just one of them.
            if (memo_edit_ && memo_edit_->hasFocus())
                (memo_edit_->*in_memo)();
            else
                handle([this, in_book] { (this->*in_book)(); });
        });
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), &QPlainTextEdit::undo, &main_window::undo_change);
    // Redo has two key combinations, Ctrl+Shift+Z and Ctrl+Y, with the same effect.
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &QPlainTextEdit::redo, &main_window::redo_change);
    key(QKeySequence(Qt::CTRL | Qt::Key_Y), &QPlainTextEdit::redo, &main_window::redo_change);
    connect(alarm_timer_, &QTimer::timeout, this, handler(&main_window::check_alarm));
    connect(save_retry_timer_, &QTimer::timeout, this, [this] {
        // Not under a dialog: the day editor's lines must stay those of the book it opened on.
        if (QApplication::activeModalWidget()) {
            // The timer is single-shot, so without starting it again here the postponed save would
            // be dropped. It looks again every 250 ms until no modal dialog is open.
            save_retry_timer_->start(250);
            return;
        }
        handle([this] { save(); });
    });

    // The tab widget sets the pages' sizes itself, so the form's own resize event is not enough:
    // lay_out has to run again when a page gets its actual size.
    for (QWidget* page : {calendar_page_, tool_page_, memo_page_})
        page->installEventFilter(this);
}

main_window::~main_window()
{
    // Runs while the members and child widgets still exist; they are destroyed after this body.
    stop_sync();
}

void main_window::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!first_drawn_) {
        // Set before the timer is queued, so a second paint that comes before the timer fires does
        // not queue the work twice.
        first_drawn_ = true;
        // Once this drawing is on screen: the sync library is not loaded before.
        QTimer::singleShot(0, this, [this] {
            emit first_drawn();
            handle([this] { after_first_drawing(); });
        });
    }
}

// Common path for clicks, keys and timers that act on the book. The body runs under run_handler
// first; only then is the book asked whether filling failed, so that message appears after the
// action and not in the middle of it.
void main_window::handle(const std::function<void()>& body)
{
    run_handler(body);
    if (book_.take_fill_failure())
        show_exception(book_.fill_failure_message());
}

// The book's listener: brings the caption, the cells, the frame around today and the undo buttons
// in line with the book. It only reads from the book, and may run at any time after the
// constructor has registered it.
void main_window::show_book()
{
    const month_cells& cells = book_.cells();
    month_caption_->setText(cells.caption);
    month_caption_->adjustSize(); // keeps its left edge until the next resize centres it
    // Every cell is written, including those outside the month, so no text from the month shown
    // before remains.
    for (int k = 0; k < CALENDAR_CELLS; ++k) {
        const grid_cell cell = grid_cell_of(k);
        month_grid_->set_cell(cell.col, cell.row, cells.text[static_cast<std::size_t>(k)]);
    }
    month_grid_->setAccessibleName(cells.caption);
    mark_today();
    // Comes after the cells and mark_today, because cell_name compares its date with today_;
    // announced earlier, a name could still mark yesterday as today.
    month_grid_->names_changed();
    undo_button_->setText(undo_caption(book_.next_undo()));
    // A null pointer means there is no change to take back: the caption falls back to the plain
    // word and the button is disabled.
    undo_button_->setEnabled(book_.next_undo() != nullptr);
    redo_button_->setText(redo_caption(book_.next_redo()));
    redo_button_->setEnabled(book_.next_redo() != nullptr);
}

// Draws one cell, background first and text over it. The cell state is left unnamed and unused, so
// a selected cell gets the same background as the others here.
void main_window::paint_cell(QPainter& painter, int col, int row, const QRectF& area, cell_state)
{
    QColor background = month_grid_->palette().color(QPalette::Base);
    if (row == 0 && col == 0)
        background = SUNDAY_HEADING;
    else if (row == 0 && col == 6)
        background = SATURDAY_HEADING;
    painter.fillRect(area, background);
    // Leaves two pixels free on each side: an area of 50 by 40 leaves 46 by 36 for the text.
    const QRect text_rect = area.adjusted(2, 2, -2, -2).toRect();
    painter.setFont(month_grid_->font());
    painter.setPen(month_grid_->palette().color(QPalette::Text));
    cell_texts_.draw(painter, text_rect, month_grid_->cell(col, row),
                     row == 0 ? text_align::centre : text_align::edit_control);
}

// Gives a screen reader the name of a cell: a weekday for the heading row, a day with its entries,
// or the move that a cell outside the month stands for.
QString main_window::cell_name(int col, int row) const
{
    if (row < 1)
        return weekday_heading_name(col);
    const month_cells& cells = book_.cells();
    const int k = cell_number({col, row});
    const int day = day_of_cell(cells.start_offset, cells.month_days, k);
    // Day 0 marks a cell outside the month. With a start_offset of 3 and 30 days, cells 0 to 2 lie
    // before the month and cells from 33 on after it, so the comparison tells the two sides apart.
    if (day == 0)
        return outside_cell_name(k < cells.start_offset);
    // Dates count in whole days and shown_month() is the first of the month, so day 15 lies 14
    // further on.
    const TDateTime date = book_.shown_month() + (day - 1);
    return day_cell_name(book_.view_of_day(date), date == today_);
}

void main_window::mark_today()
{
    // Dropping the time of day makes today_ a whole day, which cell_name can compare with a cell's
    // date for equality.
    today_ = std::floor(now());
    const month_cells& cells = book_.cells();
    // The first of the month gives 1. If the month began at 1000 and today were 1014, the result
    // would be 15; a day in another month falls outside 1 to month_days.
    const double day = today_ - book_.shown_month() + 1.0;
    if (day >= 1.0 && day <= cells.month_days) {
        const grid_cell cell = grid_cell_of(cell_of_day(cells.start_offset, static_cast<int>(day)));
        month_grid_->set_framed_cell(cell.col, cell.row);
    } else {
        // Takes the frame off when today is not in the month shown; focus_today recognises this by
        // the negative column.
        month_grid_->set_framed_cell(-1, -1);
    }
}

void main_window::focus_day(int day)
{
    const month_cells& cells = book_.cells();
    // Keeps the day within the month shown, so 31 becomes 30 in April and 28 or 29 in February.
    day = std::clamp(day, 1, cells.month_days);
    const grid_cell cell = grid_cell_of(cell_of_day(cells.start_offset, day));
    month_grid_->set_current(cell.col, cell.row);
}

void main_window::focus_today()
{
    // Refreshes the frame first, as the date may have changed since the book was last shown. If
    // today is not in this month, the current cell stays and only the focus moves.
    mark_today();
    if (month_grid_->framed_col() >= 0)
        month_grid_->set_current(month_grid_->framed_col(), month_grid_->framed_row());
    month_grid_->setFocus(Qt::OtherFocusReason);
}

// Answers true when the key was used, which makes eventFilter keep it from the grid. Keys it does
// not know, and combinations with Shift or Alt, are left to the grid.
bool main_window::month_key(const QKeyEvent& key)
{
    // Keys on the numeric keypad carry an extra modifier; without removing it, PageUp there would
    // count as a combination and be ignored.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    if (mods != Qt::NoModifier && !ctrl)
        return false;
    switch (key.key()) {
    case Qt::Key_PageUp: handle([this, ctrl] { move_months_keeping_day(ctrl ? -12 : -1); }); return true;
    case Qt::Key_PageDown: handle([this, ctrl] { move_months_keeping_day(ctrl ? 12 : 1); }); return true;
    case Qt::Key_Home:
        // Ctrl+Home is not a month key here and goes on to the grid.
        if (ctrl)
            return false;
        handle([this] { show_current_month(); });
        return true;
    default: return false;
    }
}

void main_window::hide_times_toggled()
{
    book_.set_hide_times(hide_times_box_->checkState() != Qt::Unchecked);
}

void main_window::move_months(int months)
{
    book_.move_months(months);
}

void main_window::move_months_keeping_day(int months)
{
    const month_cells& cells = book_.cells();
    // The day must be worked out before the move, because it depends on the month still shown.
    // Moving from 31 March to February then asks focus_day for 31, which it limits to the last
    // day.
    const int day = day_of_cell(cells.start_offset, cells.month_days,
                                cell_number({month_grid_->current_col(), month_grid_->current_row()}));
    // Where the month cannot move, the current cell stays where it is.
    book_.move_months(months);
    // Day 0 means the current cell lay outside the month, so there is no day to follow and the
    // cell keeps its position in the grid.
    if (day != 0)
        focus_day(day);
}

void main_window::show_current_month()
{
    // The month is changed first, so that focus_today finds today in it and can put the current
    // cell there.
    book_.show_month_of(now());
    focus_today();
}


void main_window::bring_to_front()
{
    // Clears just the minimised flag, so a maximised window stays maximised when it comes back.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// Places everything that depends on the window's size. The tab widget goes first, because the page
// sizes read below follow from it. Resizing it can call lay_out again through eventFilter; that
// nested call finds the same form size and changes nothing there, so it ends.
void main_window::lay_out()
{
    pages_->setGeometry(0, 0, width(), height());
    memo_note_->setGeometry(4, 0, memo_page_->width() - 8, 32);
    // Asks isHidden and not isVisible: while another tab is open the note is not visible although
    // it has not been hidden, and its height must still be kept free above the editor.
    const int note_height = memo_note_->isHidden() ? 0 : memo_note_->height();
    if (memo_edit_)
        memo_edit_->setGeometry(0, note_height, memo_page_->width(), memo_page_->height() - note_height);

    main_layout_input in{};
    in.page_client = calendar_page_->size();
    in.form_client = size();
    in.tool_page_client = tool_page_->size();
    in.this_month_width = this_month_button_->width();
    in.previous_year_width = previous_year_button_->width();
    in.previous_month_width = previous_month_button_->width();
    in.next_month_width = next_month_button_->width();
    in.next_year_width = next_year_button_->width();
    in.caption_width = month_caption_->width();
    in.hide_times_box = hide_times_box_->size();
    in.about_width = about_label_->width();
    const main_layout l = compute_main_layout(in);

    month_grid_->setGeometry(l.grid);
    month_grid_->set_row_height(0, 15);
    // Heights and widths can come out negative on a very small page (a page 40 high gives the last
    // row -3), hence the lower limit of 0 here and below.
    for (int row = 1; row <= 5; ++row)
        month_grid_->set_row_height(row, std::max(0, l.row_height));
    month_grid_->set_row_height(6, std::max(0, l.last_row_height));
    for (int col = 0; col <= 5; ++col)
        month_grid_->set_col_width(col, std::max(0, l.col_width));
    month_grid_->set_col_width(6, std::max(0, l.last_col_width));
    // The fixed left margin of 4 goes with compute_main_layout, which adds 16 to this button's
    // width: at 37 wide it ends at 41 and the next button starts at 53.
    this_month_button_->move(4, 0);
    previous_year_button_->move(l.previous_year_left, 0);
    previous_month_button_->move(l.previous_month_left, 0);
    next_year_button_->move(l.next_year_left, 0);
    next_month_button_->move(l.next_month_left, 0);
    month_caption_->move(l.caption_left, 0);
    hide_times_box_->move(l.hide_times_box);
    hide_times_box_->raise();
    // Only the horizontal place follows the window; the label keeps the height it was given when
    // built.
    about_label_->move(l.about_left, about_label_->y());
    sync_status_->setGeometry(8, sync_status_->y(), std::max(0, tool_page_->width() - 16), sync_status_->height());
}

bool main_window::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the key here, so the grid does not also move its current cell for it.
    if (watched == month_grid_ && event->type() == QEvent::KeyPress && month_key(*static_cast<QKeyEvent*>(event)))
        return true;
    // Resize events are acted on but not consumed, so they still reach the page itself.
    if (event->type() == QEvent::Resize
        && (watched == calendar_page_ || watched == tool_page_ || watched == memo_page_))
        lay_out();
    return QWidget::eventFilter(watched, event);
}

void main_window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    lay_out();
}

} // namespace davudor
