/*
 * Builds the main window in code, loads the data files into it and keeps the month grid, the memo,
 * the alarm timer and the saved files in step. The constructor creates the controls, then
 * FormCreate sets the month and the settings, loads the store, draws the grid and starts the
 * timer. Navigation changes disp_month and then calls refresh_calendar, which rebuilds the cells
 * from store. The timer handler and the editing handlers share alarm_index, a position in store,
 * so an edit of store runs inside timer_bracket. Closing saves through FormCloseQuery, or through
 * save_and_quit when the user cannot be asked.
 */
#include "ui/main/main_form.h"

#include "ui/alarm/alarm_form.h"
#include "ui/alarm/alarm_logic.h"
#include "ui/main/month_view.h"
#include "ui/toolkit/glyphs.h"
#include "ui/toolkit/outer_size.h"
#include "ui/toolkit/text_draw.h"
#include "ui/toolkit/toolkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTextDocument>

#include <cstdio>

namespace davudor {

namespace {

// Heading colours of the grid.
const QColor SUNDAY_HEADING(255, 0, 74);
const QColor SATURDAY_HEADING(0, 164, 255);

// Makes one navigation arrow: the picture is drawn by triangle_glyph at the icon's own size, so it
// is not scaled, and the button around it may be larger.
QToolButton* image_button(QWidget* parent, const char* name, int triangles, bool left, QSize size, QSize picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(triangle_glyph(triangles, left, picture.width(), picture.height()));
    button->setIconSize(picture);
    button->setFixedSize(size);
    // A click on an arrow leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Why a data file could not be read, as the error display words it.
QString read_failure_text(read_outcome::cause why, const QString& system_error)
{
    // Only the causes found by the program itself have a wording here; a failed read falls through
    // to the system's own message.
    switch (why) {
    case read_outcome::cause::not_regular: return QString::fromUtf8("通常のファイルではありません");
    case read_outcome::cause::too_large:
        // The shift by 20 turns bytes into whole units of 1024 * 1024 bytes.
        return QString::fromUtf8("%1 MB を超える大きさです").arg(MAX_DATA_FILE_BYTES >> 20);
    case read_outcome::cause::read_failed:
    case read_outcome::cause::none: break;
    }
    return system_error;
}

} // namespace

QSize clamp_outer_size(QSize requested, QSize available)
{
    // The upper bound is raised to the minimum first, because std::clamp needs its low bound not
    // to exceed its high one. On a 200 x 100 screen the bounds are 255 x 112 on both sides, so the
    // window gets that size; on 1920 x 1080 a request of 5000 x 50 becomes 1920 x 112.
    const int max_w = std::max(available.width(), MIN_WINDOW_SIZE.width());
    const int max_h = std::max(available.height(), MIN_WINDOW_SIZE.height());
    return {std::clamp(requested.width(), MIN_WINDOW_SIZE.width(), max_w),
            std::clamp(requested.height(), MIN_WINDOW_SIZE.height(), max_h)};
}

Tmain_form::Tmain_form(const QString& folder, QWidget* parent)
    : QWidget(parent)
    , files(folder)
{
    // The controls must exist before FormCreate, which fills the grid, the memo and the check box.
    build_controls();
    FormCreate();
}

// Creates the controls with their fixed sizes and texts and connects the handlers. Positions that
// depend on the window's size are left to FormResize. Qt parents own the widgets, so nothing here
// is deleted by hand.
void Tmain_form::build_controls()
{
    setObjectName(QStringLiteral("main_form"));
    setWindowTitle(QStringLiteral("Davudor"));
    setFont(ui_font());
    QPalette face = palette();
    // The form takes the button colour as its background.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    setMinimumSize(MIN_WINDOW_SIZE);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setTabPosition(QTabWidget::South);
    PageControl->setFocusPolicy(Qt::StrongFocus);

    calen_page = new QWidget;
    calen_page->setObjectName(QStringLiteral("calen_page"));
    memo_page = new QWidget;
    memo_page->setObjectName(QStringLiteral("memo_page"));
    tool_page = new QWidget;
    tool_page->setObjectName(QStringLiteral("tool_page"));
    PageControl->addTab(calen_page, QString::fromUtf8("予定表"));
    PageControl->addTab(memo_page, QString::fromUtf8("メモ"));
    PageControl->addTab(tool_page, QString::fromUtf8("機能"));

    // The calendar page: navigation above the grid.
    disp_year_month = new QLabel(calen_page);
    disp_year_month->setObjectName(QStringLiteral("disp_year_month"));
    disp_year_month->setAlignment(Qt::AlignCenter);
    today_button = new QPushButton(QString::fromUtf8("今月"), calen_page);
    today_button->setObjectName(QStringLiteral("today_button"));
    today_button->setFixedSize(37, 17);
    today_button->setFocusPolicy(Qt::TabFocus);
    // Two triangles step by a year, one by a month; the flag after the count makes them point
    // left.
    dec_year = image_button(calen_page, "dec_year", 2, true, {16, 16}, {12, 12});
    dec_month = image_button(calen_page, "dec_month", 1, true, {16, 16}, {12, 12});
    inc_month = image_button(calen_page, "inc_month", 1, false, {16, 16}, {12, 12});
    inc_year = image_button(calen_page, "inc_year", 2, false, {17, 16}, {13, 12});

    // Row 0 holds the weekday headings and rows 1 to 6 the weeks, the numbering that cell_row and
    // cell_number use.
    calen = new string_grid(7, 7, 1, calen_page);
    calen->setObjectName(QStringLiteral("calen"));
    calen->set_line_colours(Qt::black, QColor(192, 192, 192));
    // The grid calls back here for the painting of a cell, so colours and text layout stay in
    // calenDrawCell.
    calen->set_draw_cell([this](QPainter& p, int col, int row, const QRect& r, cell_state s) { calenDrawCell(p, col, row, r, s); });

    // The memo page.
    Memo = new QPlainTextEdit(memo_page);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_note = new QLabel(memo_page);
    memo_note->setObjectName(QStringLiteral("memo_note"));
    memo_note->setWordWrap(true);
    memo_note->hide();

    // The tool page.
    about = new QLabel(QString::fromUtf8("Davudor スケジュール帳"), tool_page);
    about->setObjectName(QStringLiteral("about"));
    about->move(8, 0);
    about->adjustSize();
    save_button = new QPushButton(QString::fromUtf8("さりげにデータを保存"), tool_page);
    save_button->setObjectName(QStringLiteral("save_button"));
    save_button->setGeometry(8, 24, 173, 25);
    ikkatsu_del_button = new QPushButton(QString::fromUtf8("スケジュールをまとめて削除"), tool_page);
    ikkatsu_del_button->setObjectName(QStringLiteral("ikkatsu_del_button"));
    ikkatsu_del_button->setGeometry(8, 60, 173, 25);

    // On the form itself, beside the tabs at the bottom.
    non_disp_time_chck = new QCheckBox(QString::fromUtf8("時刻非表示"), this);
    non_disp_time_chck->setObjectName(QStringLiteral("non_disp_time_chck"));
    non_disp_time_chck->setFixedSize(81, 17);
    // The box is a sibling of PageControl and overlaps it, so it has to be on top to be seen and
    // clicked.
    non_disp_time_chck->raise();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(TIMER_INTERVAL_MS);

    // stateChanged also fires when code changes the box, so a checked state taken from the
    // settings file redraws the grid as a click would.
    connect(non_disp_time_chck, &QCheckBox::stateChanged, this, [this] { run_handler([this] { non_disp_time_chckClick(); }); });
    connect(today_button, &QPushButton::clicked, this, [this] { run_handler([this] { today_buttonClick(); }); });
    connect(dec_year, &QToolButton::clicked, this, [this] { run_handler([this] { dec_yearClick(); }); });
    connect(dec_month, &QToolButton::clicked, this, [this] { run_handler([this] { dec_monthClick(); }); });
    connect(inc_month, &QToolButton::clicked, this, [this] { run_handler([this] { inc_monthClick(); }); });
    connect(inc_year, &QToolButton::clicked, this, [this] { run_handler([this] { inc_yearClick(); }); });
    connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
    connect(calen, &string_grid::cell_double_clicked, this,
            [this](int col, int row) { run_handler([this, col, row] { calenDblClick(col, row); }); });
    connect(ikkatsu_del_button, &QPushButton::clicked, this, [this] { run_handler([this] { ikkatsu_del_buttonClick(); }); });
    connect(Timer, &QTimer::timeout, this, [this] { run_handler([this] { TimerTimer(); }); });

    // The tab widget resizes its pages itself, without a resize of the form, so their events are
    // watched through eventFilter. This comes last because FormResize touches nearly all the
    // controls above.
    for (QWidget* page : {calen_page, tool_page, memo_page})
        page->installEventFilter(this);
    PageControl->setFocus();
}

// Start-up in a fixed order: settings and month first, then the files, then the grid and the first
// alarm, which both read the loaded store. The timer starts last, so no tick meets a half-loaded
// store.
void Tmain_form::FormCreate()
{
    run_handler([this] {
        Timer->stop();
        init_main();
        const load_report report = files.load_data(store);
        if (report.memo.ok())
            Memo->setPlainText(report.memo.text);
        else
            show_memo_load_error(report.memo);
        // Comes before the grid is drawn, so the user hears of left-out entries before seeing the
        // month without them.
        tell_about_schedule_file(report);
        refresh_calendar();
        // alarm_index is a position in store, so it can be looked up only once the entries are
        // loaded.
        alarm_index = find_next_alarm(store, now(), announced_);
        Timer->start();
    });
}

// Sets the state that does not depend on the data files' entries. read_settings comes last because
// checking the box there triggers refresh_calendar, which needs disp_month and the grid's font and
// headings in place.
void Tmain_form::init_main()
{
    grid_font_height = 12;
    Timer->setInterval(TIMER_INTERVAL_MS);
    QFont grid_font = ui_font(false);
    // A size in pixels does not grow with the screen's DPI, which suits the fixed pixel heights of
    // the layout.
    grid_font.setPixelSize(grid_font_height);
    grid_font.setFixedPitch(false);
    // Crisp at 12 pixels: stems on whole pixels, without the grey of anti-aliasing.
    grid_font.setHintingPreference(QFont::PreferFullHinting);
    grid_font.setStyleStrategy(QFont::NoAntialias);
    calen->setFont(grid_font);
    // Sunday is column 0, matching start_offset, where 0 also means Sunday.
    const char* headings[7] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int col = 0; col < 7; ++col)
        calen->set_cell(col, 0, QString::fromUtf8(headings[col]));
    const date_parts today = decode_date(now());
    // disp_month must be the first day at 00:00: fill_month takes its weekday as the column of day
    // 1 and starts its search for entries there.
    disp_month = encode_date(today.year, today.month, 1);
    store.clear();
    read_settings();
}

// Applies the settings lines in file order, so a later line of the same kind overrides an earlier
// one. With no size line, requested_outer_ keeps the design size and is still applied at the end.
void Tmain_form::read_settings()
{
    for (const settings_line& line : files.read_settings()) {
        if (line.what == settings_line::kind::time_display) {
            // State 1 checks the box; any other number leaves it unchecked.
            non_disp_time_chck->setCheckState(line.time_display_state == 1 ? Qt::Checked : Qt::Unchecked);
        } else {
            // The window system chooses the position; only the size is taken.
            const QScreen* screen = QGuiApplication::primaryScreen();
            // Without a screen the limit is 32768 pixels a side, so in practice only the minimum
            // applies.
            const QSize available = screen ? screen->availableGeometry().size() : QSize(1 << 15, 1 << 15);
            requested_outer_ = clamp_outer_size({line.geometry.width, line.geometry.height}, available);
        }
    }
    give_outer_size(this, requested_outer_);
}

void Tmain_form::show_memo_load_error(const memo_load_result& memo)
{
    // The memo stays visible but read-only, and "memo.txt" is left as it is for this run.
    Memo->setPlainText(memo.text);
    // Typing is blocked because the edits would not be saved in this run.
    Memo->setReadOnly(true);
    const QString why = memo.state == memo_load_result::status::invalid_bytes
                            ? QString::fromUtf8("文字コードが正しくありません")
                            : read_failure_text(memo.why, memo.error);
    memo_note->setText(QString::fromUtf8("memo.txt を読み込めなかったため、メモは読み取り専用です。"
                                         "このまま終了しても memo.txt は書き換えません。"));
    // Once shown, the note takes a strip of the memo page: FormResize moves the memo down by the
    // note's height.
    memo_note->show();
    show_exception(QString::fromUtf8("memo.txt を読み込めません (") + why
                   + QString::fromUtf8(")。メモは読み取り専用で開き、memo.txt は保存しません"));
}

// Reports up to three separate matters: a file that could not be read, lines that were left out,
// and files remaining from an interrupted save. The first, and left-out lines without a backup,
// also set schedule_kept_reason_, which save_data and save_and_quit quote when the schedule is
// kept as it is.
void Tmain_form::tell_about_schedule_file(const load_report& report)
{
    if (report.schedule_unreadable) {
        const QString why = read_failure_text(report.schedule_why, report.schedule_error);
        schedule_kept_reason_ = QString::fromUtf8("schedule.txt は起動したときに読み込めなかったため、書き換えません");
        show_exception(QString::fromUtf8("schedule.txt を読み込めません (") + why
                       + QString::fromUtf8(")。予定を読み込まずに開き、終了するまで schedule.txt は書き換えません"));
    }
    // An empty backup name means no backup was made; that case goes to the branch below and keeps
    // the original file unwritten.
    if (report.set_aside > 0 && !report.backup_name.isEmpty()) {
        show_message(QString::fromUtf8("schedule.txt の %1 行は読み込めなかったため、予定表には入っていません。\n"
                                       "元のファイルをそのまま %2 に残しました。")
                         .arg(report.set_aside)
                         .arg(report.backup_name));
    } else if (report.set_aside > 0) {
        schedule_kept_reason_ = QString::fromUtf8("schedule.txt のバックアップを作れなかったため、書き換えません");
        show_exception(QString::fromUtf8("schedule.txt の %1 行は読み込めませんでした。元のファイルを残すバックアップを"
                                         "作れないため (%2)、終了するまで schedule.txt は書き換えません")
                           .arg(report.set_aside)
                           .arg(report.backup_error));
    }
    if (!report.leftovers.isEmpty()) {
        show_message(QString::fromUtf8("保存の途中で止まったときのファイルが残っています。\n%1\n"
                                       "今のファイルと中身が違うため、消さずに残しました。中身を確かめてください。")
                         .arg(report.leftovers.join(QLatin1Char('\n'))));
    }
}

// Rebuilds caption and cells from disp_month and store. Call it after a change to either or to the
// time box, since the grid holds copies of the texts.
void Tmain_form::refresh_calendar()
{
    disp_year_month->setText(QString::fromUtf8(format_date_time(disp_month, "YYYY'年 'MMMM")));
    disp_year_month->adjustSize(); // keeps its left edge until the next resize centres it
    // A grayed box counts as hiding the times, like a checked one.
    const bool show_times = non_disp_time_chck->checkState() == Qt::Unchecked;
    month_cells cells;
    // start_offset and month_days change together with the cell texts, because calenDblClick uses
    // them to tell which day a cell stands for.
    auto show = [this](const month_cells& c) {
        start_offset = c.start_offset;
        month_days = c.month_days;
        for (int k = 0; k < CALENDAR_CELLS; ++k)
            calen->set_cell(cell_column(k), cell_row(k), c.text[static_cast<std::size_t>(k)]);
    };
    try {
        // cells is passed a second time as the partial result, so it holds the day numbers even
        // when fill_month throws before returning.
        cells = fill_month(store, disp_month, show_times, files.schedule_charset(), &cells);
    } catch (const conversion_error&) {
        show(cells); // December 9999: its day numbers, without entries
        // Passed on to run_handler around the calling handler, after the grid already shows the
        // new month.
        throw;
    }
    show(cells);
}

// Paints one cell in layers: background, focus mark, then text. The fill comes first because it
// covers the whole cell.
void Tmain_form::calenDrawCell(QPainter& painter, int col, int row, const QRect& rect, cell_state state)
{
    QColor background = calen->palette().color(QPalette::Base);
    if (row == 0 && col == 0)
        background = SUNDAY_HEADING;
    else if (row == 0 && col == 6)
        background = SATURDAY_HEADING;
    painter.fillRect(rect, background);
    if (state.focused) {
        // The standard focus mark: dots one pixel on, one pixel off.
        QPen dots(Qt::black, 1, Qt::CustomDashLine);
        dots.setDashPattern({1.0, 1.0});
        painter.setPen(dots);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so it
        // is shrunk by one to stay in the cell.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    const QRect text_rect = rect.adjusted(2, 2, -2, -2);
    painter.setFont(calen->font());
    painter.setPen(calen->palette().color(QPalette::Text));
    // Headings are centred; day cells hold several lines, the day number and then one line per
    // entry.
    cell_texts_.draw(painter, text_rect, calen->cell(col, row), row == 0 ? text_align::centre : text_align::edit_control);
}

void Tmain_form::non_disp_time_chckClick()
{
    refresh_calendar();
}

// Common path of the four arrows. If add_months throws, as it does when going past December 9999,
// disp_month keeps its old value and the grid still matches it.
void Tmain_form::move_months(int months)
{
    disp_month = add_months(disp_month, months);
    refresh_calendar();
}

void Tmain_form::today_buttonClick()
{
    const date_parts today = decode_date(now());
    disp_month = encode_date(today.year, today.month, 1);
    refresh_calendar();
}

void Tmain_form::dec_monthClick() { move_months(-1); }
void Tmain_form::inc_monthClick() { move_months(1); }
void Tmain_form::dec_yearClick() { move_months(-12); }
void Tmain_form::inc_yearClick() { move_months(12); }

// Runs once per interval and does nothing while no alarm is pending. Otherwise decide_alarm
// chooses what to announce and which entry comes next, and the announcement is shown in a modal
// window.
void Tmain_form::TimerTimer()
{
    if (alarm_index == -1 || alarm_index >= store.schedule_count())
        return;
    // Stopped until the end of the handler, so no second tick can arrive while the announcement is
    // open and nest another one.
    Timer->stop();
    const TDateTime limit = now() + ALARM_MARGIN;
    const alarm_decision decision = decide_alarm(store, alarm_index, limit, announced_);
    // Stored before the window opens, so the state is already up to date while the user reads it.
    alarm_index = decision.next_index;
    if (decision.announce) {
        // The texts are copied out of store here; the form gets finished lines and no positions in
        // store.
        QStringList lines;
        for (const int i : decision.listed)
            lines << QString::fromLatin1(format_date_time(store[i].date_time, "h:nn "))
                         + decode_for_display(store[i].text, files.schedule_charset());
        // Remembered so that later calls of decide_alarm and find_next_alarm, which receive
        // announced_, know these entries were shown.
        for (const int i : decision.listed)
            announced_.add(store[i]);
        Talarm_form alarm_form(this);
        // The heading shows the date of limit, the moment the decision was made for, and not that
        // of now.
        alarm_form.set_announcement(QString::fromUtf8(format_date_time(limit, "YYYY'年 'MMMM' 'd'日'")), lines);
        alarm_form.exec();
    }
    Timer->start();
}

// Inserting or removing an entry shifts the positions behind it, so an old alarm_index could point
// at another entry. Stopping the timer keeps a tick from using it in between, also while change
// shows a message.
void Tmain_form::timer_bracket(const std::function<bool()>& change)
{
    Timer->stop();
    if (change())
        alarm_index = find_next_alarm(store, now(), announced_);
    Timer->start();
}

void Tmain_form::save_buttonClick()
{
    save_data();
}

QString Tmain_form::memo_text() const
{
    // The document's own characters: the plain-text export would turn a no-break space into a
    // blank and a line separator into a line break. Only the breaks between paragraphs are lines.
    QString text = Memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// The schedule and the memo fail independently, so one call may show two messages. The return
// value is what FormCloseQuery tests.
int Tmain_form::save_data()
{
    const save_result r = files.save_data(store, memo_text());
    switch (r.schedule) {
    case save_result::schedule_failure::none: break;
    case save_result::schedule_failure::not_written: show_error(4, QLatin1Char('\n') + r.schedule_error); break;
    case save_result::schedule_failure::kept_as_is: show_error(4, QLatin1Char('\n') + schedule_kept_reason_); break;
    }
    if (r.memo_failed)
        show_exception(QString::fromUtf8("ファイル memo.txt を作成できません。\n") + r.memo_error);
    return r.code();
}

// Writes the outer size, frame included, because read_settings applies it as an outer size again.
// Left and top are written too, though read_settings does not use them.
void Tmain_form::write_settings()
{
    const QRect outer = frameGeometry();
    // The box's state as the file keeps it: 0 unchecked, 1 checked, 2 grayed.
    const int state = non_disp_time_chck->checkState() == Qt::Checked            ? 1
                      : non_disp_time_chck->checkState() == Qt::PartiallyChecked ? 2
                                                                                 : 0;
    files.write_settings({outer.left(), outer.top(), outer.width(), outer.height()}, state);
}

// Saves on each attempt to close, and asks only if that failed. The settings are written before
// the question, so they are kept whatever the answer.
bool Tmain_form::FormCloseQuery()
{
    const int r = save_data();
    write_settings();
    if (r != 1 && !confirm_quit_without_saving())
        return false;
    return true;
}

// Saves without opening a window, so it uses files.save_data directly instead of save_data, which
// shows messages.
void Tmain_form::save_and_quit()
{
    // A second request to end does nothing, so the files are not saved twice.
    if (ending_session_)
        return;
    ending_session_ = true;
    // Keeps an alarm window from opening while the program is ending.
    Timer->stop();
    // No window can tell the user now: what failed goes to standard error.
    const save_result r = files.save_data(store, memo_text());
    auto tell = [](const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); };
    if (r.schedule == save_result::schedule_failure::not_written)
        tell(QString::fromUtf8("schedule.txt を保存できません: ") + r.schedule_error);
    else if (r.schedule == save_result::schedule_failure::kept_as_is)
        tell(QString::fromUtf8("schedule.txt を保存していません: ") + schedule_kept_reason_);
    if (r.memo_failed)
        tell(QString::fromUtf8("memo.txt を保存できません: ") + r.memo_error);
    write_settings();
    // Asks the event loop to end; the window may still get a close event, which closeEvent then
    // accepts without asking.
    QCoreApplication::exit(0);
}

void Tmain_form::closeEvent(QCloseEvent* event)
{
    // The flag is tested first, so a close after save_and_quit neither saves again nor asks.
    if (ending_session_ || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// Places the controls for the current sizes. The arithmetic is in compute_main_layout; this
// gathers the sizes and applies the result.
void Tmain_form::FormResize()
{
    // Resizing the tabs can resize the pages and re-enter this method through eventFilter. That
    // ends by itself, since setting an unchanged geometry sends no new resize event.
    PageControl->setGeometry(0, 0, width(), height());
    memo_note->setGeometry(4, 0, memo_page->width() - 8, 32);
    // isHidden tells whether the note was hidden explicitly; isVisible would also be false while
    // another tab is in front.
    const int note_height = memo_note->isHidden() ? 0 : memo_note->height();
    Memo->setGeometry(0, note_height, memo_page->width(), memo_page->height() - note_height);

    main_layout_input in{};
    in.page_client = calen_page->size();
    in.form_client = size();
    in.tool_page_client = tool_page->size();
    in.today_width = today_button->width();
    in.dec_year_width = dec_year->width();
    in.dec_month_width = dec_month->width();
    in.inc_month_width = inc_month->width();
    in.inc_year_width = inc_year->width();
    in.caption_width = disp_year_month->width();
    in.time_check = non_disp_time_chck->size();
    in.about_width = about->width();
    const main_layout l = compute_main_layout(in);

    calen->setGeometry(l.grid);
    calen->set_row_height(0, 15);
    // A very small page gives negative sizes: with a height of 30, (30 - 41) / 6 is -1, which
    // becomes 0 here.
    for (int row = 1; row <= 5; ++row)
        calen->set_row_height(row, std::max(0, l.row_height));
    calen->set_row_height(6, std::max(0, l.last_row_height));
    for (int col = 0; col <= 5; ++col)
        calen->set_col_width(col, std::max(0, l.col_width));
    calen->set_col_width(6, std::max(0, l.last_col_width));
    today_button->move(4, 0);
    dec_year->move(l.dec_year_left, 0);
    dec_month->move(l.dec_month_left, 0);
    inc_year->move(l.inc_year_left, 0);
    inc_month->move(l.inc_month_left, 0);
    disp_year_month->move(l.caption_left, 0);
    non_disp_time_chck->move(l.time_check);
    non_disp_time_chck->raise();
    about->move(l.about_left, about->y());
}

bool Tmain_form::eventFilter(QObject* watched, QEvent* event)
{
    // Only reacts to the pages' resizes; the event itself is passed on and not consumed.
    if (event->type() == QEvent::Resize && (watched == calen_page || watched == tool_page || watched == memo_page))
        FormResize();
    return QWidget::eventFilter(watched, event);
}

void Tmain_form::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

} // namespace davudor
