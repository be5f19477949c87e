/*
 * Common machinery of the record's entry pages: each page puts its field values into a
 * RecordValues list through collect(), and the base compares that list with the current row of
 * DM->Qrykjcg to tell whether anything changed and writes it into that row on save. A hidden line
 * edit named edtChanged is an explicit change marker, set by markChanged and cleared after loading
 * and after saving. Figure edits registered through addFigure are checked against the width and
 * decimals of their kjcg column before every save and quit. Window closes, Escape and "退出" all go
 * through quit(), which offers to save and keeps the page open when that save fails.
 */
#include "recordpage.h"

#include "base/error.h"
#include "base/text.h"
#include "data/dm.h"
#include "data/schema.h"
#include "db/dataset.h"
#include "db/error.h"
#include "forms/controls.h"
#include "platform/core/captions.h"
#include "platform/core/seams.h"
#include "platform/widgets/dispatch.h"
#include "shell/mainform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <exception>

namespace {

// Only spaces are removed, and only at the end, so trailing blanks on either side do not count as
// a difference.
QString withoutTrailingBlanks(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// Dates: two missing dates are equal, and text is read with the short date format. Numbers: null
// and empty text are equal, otherwise both are compared as doubles, so a stored 12.5 equals "
// 12.50 " and unparseable text always differs. Other kinds compare as strings without trailing
// blanks.
bool sameStored(db::Field f, const RecordValues::Entry &e)
{
    switch (f.kind()) {
    case db::FieldKind::Date: {
        const QDate stored = f.isNull() ? QDate() : f.asDate();
        const QDate wanted = e.isDate ? e.date : QDate::fromString(e.text.trimmed(), platform::shortDateFormat());
        return stored.isValid() == wanted.isValid() && (!stored.isValid() || stored == wanted);
    }
    case db::FieldKind::Float:
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer: {
        const QString wanted = e.text.trimmed();
        if (f.isNull() || wanted.isEmpty())
            return f.isNull() && wanted.isEmpty();
        double d = 0;
        return db::parseNumber(wanted, d) && d == f.asFloat();
    }
    default: return withoutTrailingBlanks(f.asString()) == withoutTrailingBlanks(e.text);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// RecordValues

int RecordValues::indexOf(const QString &field) const
{
    // Field names match without regard to case: "item_3" and "ITEM_3" are the same entry.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

RecordValues::Entry &RecordValues::slot(const QString &field)
{
    const int i = indexOf(field);
    if (i >= 0)
        return m_entries[i];
    // A new entry is compared by default; entries keep the order in which their fields were first
    // set, and writeTo follows that order.
    m_entries.append(Entry{field, {}, false, {}, true});
    return m_entries.last();
}

void RecordValues::set(const QString &field, const QString &text, bool compared)
{
    Entry &e = slot(field);
    e.text = text;
    e.isDate = false;
    // Turns an entry that was a date back into a plain text entry.
    e.date = QDate();
    e.compared = compared;
}

void RecordValues::setDate(const QString &field, const QDate &date, bool compared)
{
    Entry &e = slot(field);
    e.compared = compared;
    e.isDate = true;
    e.date = date;
    // The text is kept for date entries too, so text() gives the formatted date, or an empty
    // string for an invalid date.
    e.text = date.isValid() ? date.toString(platform::shortDateFormat()) : QString();
}

QString RecordValues::text(const QString &field) const
{
    const int i = indexOf(field);
    return i < 0 ? QString() : m_entries[i].text;
}

// A date entry with a valid date is written as a date and an invalid one clears the field; a text
// entry is always written with setAsString, even when empty.
void RecordValues::writeTo(db::Dataset &ds) const
{
    for (const Entry &e : m_entries) {
        db::Field f = ds.fieldByName(e.field);
        if (e.isDate) {
            if (e.date.isValid())
                f.setAsDate(e.date);
            else
                f.clear();
        } else {
            f.setAsString(e.text);
        }
    }
}

// Names of the compared fields whose stored value differs; entries set with compared false are
// never listed.
QStringList RecordValues::differences(db::Dataset &ds) const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.compared && !sameStored(ds.fieldByName(e.field), e))
            out << e.field;
    return out;
}

// ---------------------------------------------------------------------------
// RecordPage

RecordPage::RecordPage(const QString &objectName, const QString &pageButton, const QString &pageCaption,
                       QWidget *parent)
    : QDialog(parent), m_pageButton(pageButton), m_pageCaption(pageCaption)
{
    setObjectName(objectName);
    // No close box: the page is left through "退出".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(PageWidth, PageHeight);
    m_marker = new QLineEdit(this);
    m_marker->setObjectName(QStringLiteral("edtChanged"));
    m_marker->hide();
    // After any finish of the dialog the main window's command state is refreshed.
    connect(this, &QDialog::finished, this, [this] { formClose(); });
}

// The marker is cleared last, after the fields and title are set, so loading counts as no change.
void RecordPage::load()
{
    loadFields();
    setWindowTitle(QStringLiteral("成果名称：") + recordText(QStringLiteral("ITEM_3")));
    clearChangeMarker();
}

void RecordPage::validate()
{
    checks();
    checkFiguresFit();
}

// Checks run before anything is written. A base::Error or std::exception cancels the edit, shows
// its message and returns false; any other exception cancels and is thrown on. After a post:
// afterSave, the marker cleared, the saved message, the main window's page button marked complete
// with its caption restored, then saved().
bool RecordPage::save()
{
    validate();
    RecordValues values;
    collect(values);
    db::Query &rec = DM->Qrykjcg;
    try {
        rec.edit();
        values.writeTo(rec);
        rec.post();
    } catch (const base::Error &e) {
        rec.cancel();
        platform::messageBox(this, e.message(), platform::NoteCaption, platform::Icon::None, platform::Ok);
        return false;
    } catch (const std::exception &e) {
        rec.cancel();
        platform::messageBox(this, QString::fromLocal8Bit(e.what()), platform::NoteCaption, platform::Icon::None,
                             platform::Ok);
        return false;
    } catch (...) {
        rec.cancel();
        throw;
    }
    afterSave();
    clearChangeMarker();
    if (MainForm)
        MainForm->ShowMsg(platform::SavedMessage);
    if (QPushButton *b = pageButton()) {
        TMainForm::setPageComplete(b, true);
        b->setText(m_pageCaption);
    }
    emit saved();
    return true;
}

// Changed when the marker is set or any compared value differs from the current row.
bool RecordPage::isChanged()
{
    if (!m_marker->text().isEmpty())
        return true;
    return !pendingValues().differences(DM->Qrykjcg).isEmpty();
}

void RecordPage::quit()
{
    // The checks run before the question, so a field they refuse is reported even when nothing
    // changed.
    validate();
    if (isChanged()) {
        const int answer = platform::messageBox(this, platform::UnsavedQuestion, platform::AttentionCaption,
                                                platform::Icon::Question, platform::Yes | platform::No);
        if (answer == platform::Yes && !save())
            return; // the page stays open with what could not be saved
    }
    // m_leaving is set across done() so reject() and closeEvent() pass straight to QDialog instead
    // of starting another quit.
    m_leaving = true;
    done(QDialog::Accepted);
    m_leaving = false;
}

void RecordPage::btnSave01Click()
{
    platform::runHandler(this, [this] {
        settleFigures(this);
        save();
    });
}

void RecordPage::quit01Click()
{
    platform::runHandler(this, [this] {
        settleFigures(this);
        quit();
    });
}

void RecordPage::reject()
{
    // Escape leaves as "退出" does.
    if (m_leaving)
        QDialog::reject();
    else
        quit01Click();
}

// Found by object name among the main window's children; nullptr without a main window or a match,
// and save() then marks no button.
QPushButton *RecordPage::pageButton() const
{
    return MainForm ? MainForm->findChild<QPushButton *>(m_pageButton) : nullptr;
}

void RecordPage::markChanged() { m_marker->setText(QStringLiteral("1")); }

void RecordPage::clearChangeMarker() { m_marker->clear(); }

RecordValues RecordPage::pendingValues()
{
    RecordValues v;
    collect(v);
    return v;
}

// A stored ITEM_CGLB wins; when it is empty the main window's category position plus one is used,
// so position 0 gives "1".
QString RecordPage::recordCategory()
{
    QString stored = recordText(QStringLiteral("ITEM_CGLB")).trimmed();
    if (!stored.isEmpty() || !MainForm)
        return stored;
    return QString::number(MainForm->ComboBox1->currentIndex() + 1);
}

// Empty when the query is closed or has no row.
QString RecordPage::recordText(const QString &field)
{
    db::Query &rec = DM->Qrykjcg;
    if (!rec.isActive() || rec.isEmpty())
        return QString();
    return rec.fieldByName(field).asString();
}

// The message goes to the main window's message area when there is one, otherwise into a warning
// box; focus moves to the field before platform::abortSilently is called.
void refuseField(QWidget *owner, QWidget *focus, const QString &message)
{
    if (MainForm)
        MainForm->ShowMsg(message);
    else
        platform::messageBox(owner, message, MsgCaption, platform::Icon::Warning, platform::Ok);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    platform::abortSilently();
}

void RecordPage::fail(QWidget *focus, const QString &message) { refuseField(this, focus, message); }

// The column's digits before the point are its width less the decimals and the point: width 10
// with 2 decimals holds 7 and 2, width 8 with 0 holds 8 and 0. The edit accepts at most that many
// digits, and decimals only when fractions is true.
void RecordPage::addFigure(QLineEdit *edit, const QString &field, const QString &label, int digits, bool fractions,
                           std::function<void()> judge)
{
    const data::TableSchema &table = data::schemaFor(QStringLiteral("kjcg"));
    const db::FieldDef &def = table.fields.at(table.indexOf(field));
    const FigureShape holds{def.width - (def.decimals > 0 ? def.decimals + 1 : 0), def.decimals};
    makeFigureEdit(edit, {std::min(digits, holds.digits), fractions ? holds.decimals : 0}, std::move(judge));
    m_figures.append({edit, label, holds});
}

void RecordPage::checkFiguresFit()
{
    // Text "12345678.5" in a field holding 7 and 2 has 8 digits before the point and is refused
    // with the figure's label and limits.
    for (const Figure &f : m_figures) {
        const QString text = f.edit->text().trimmed();
        if (digitsBeforePoint(text) > f.field.digits || digitsAfterPoint(text) > f.field.decimals)
            fail(f.edit, QStringLiteral("“%1”放不下“%2”：小数点前最多%3位，小数点后最多%4位！")
                             .arg(f.label, base::excerpt(text))
                             .arg(f.field.digits)
                             .arg(f.field.decimals));
    }
}

QWidget *RecordPage::makeButtonRow(QWidget *parent, const char *quitName, const char *helpName)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("PanelButtons"));
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->addStretch();
    btnSave01 = makeButton(row, QStringLiteral("btnSave01"), QStringLiteral("储存"), 88);
    quit01 = makeButton(row, QLatin1String(quitName), QStringLiteral("退出"), 88);
    Button3 = makeButton(row, QLatin1String(helpName), QStringLiteral("帮助"), 88);
    for (QPushButton *b : {btnSave01, quit01, Button3})
        lay->addWidget(b);
    connect(btnSave01, &QPushButton::clicked, this, [this] { btnSave01Click(); });
    connect(quit01, &QPushButton::clicked, this, [this] { quit01Click(); });
    return row;
}

QLabel *RecordPage::makeHeading(QWidget *parent, const QString &text)
{
    return ::makeHeading(parent, QStringLiteral("PanelHeading"), text, Qt::AlignCenter, 4);
}

void RecordPage::showEvent(QShowEvent *e)
{
    // The page is held at 800×600 whatever else resizes it.
    setFixedSize(PageWidth, PageHeight);
    QDialog::showEvent(e);
}

void RecordPage::resizeEvent(QResizeEvent *e)
{
    if (e->size() != QSize(PageWidth, PageHeight))
        resize(PageWidth, PageHeight);
    QDialog::resizeEvent(e);
}

void RecordPage::closeEvent(QCloseEvent *e)
{
    // A close asked for by the window system goes through "退出".
    if (m_leaving || !isVisible()) {
        QDialog::closeEvent(e);
        return;
    }
    // The close is ignored so that quit() decides whether the page goes.
    e->ignore();
    quit01Click();
}

void RecordPage::formClose()
{
    if (MainForm)
        MainForm->UpdateCommandState();
}

// ---------------------------------------------------------------------------

bool checkFigure(QLineEdit *edit, const QString &prefix)
{
    // Empty or parseable text passes. Unparseable text still being edited returns false and is
    // left alone; otherwise the message is shown and the edit set to "0".
    const QString text = edit->text();
    double d = 0;
    if (text.trimmed().isEmpty() || db::parseNumber(text, d))
        return true;
    // What the user is still typing or has just pasted is judged when he
    // leaves the edit (makeFigureEdit), not in the middle of his typing.
    if (edit->isModified())
        return false;
    if (MainForm)
        MainForm->ShowMsg(prefix + text + QStringLiteral(" 不是正确的数据格式！现在已经置零"));
    edit->setText(QStringLiteral("0"));
    return false;
}
