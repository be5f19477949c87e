// The shared routines of the main window that every form calls: messages,
// filling combo boxes from the dictionary and code tables, code panels.
#include "mainform.h"

#include "data/dm.h"
#include "db/dataset.h"
#include "forms/controls.h"
#include "platform/core/captions.h"
#include "platform/core/seams.h"
#include "platform/widgets/dispatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <set>

namespace {

// Matches on the exact class name, not through qobject_cast, so a subclass of QCheckBox or
// QRadioButton that has its own meta-object class name is not counted.
bool isPlainCheckOrRadio(const QObject *o)
{
    const char *cls = o->metaObject()->className();
    return qstrcmp(cls, "QCheckBox") == 0 || qstrcmp(cls, "QRadioButton") == 0;
}

// The check boxes and radio buttons of a form lying on a panel (their
// parent bears the panel's name), in creation order.
QList<QAbstractButton *> panelBoxes(QWidget *form, QWidget *panel)
{
    // The walk goes depth first over every descendant of the form, in children() order. A button
    // is kept when its direct parent's object name equals the panel's name. The match is on that
    // name, not on the panel object itself, so a widget elsewhere that carries the same name
    // counts as well.
    QList<QAbstractButton *> out;
    const QString panelName = panel->objectName();
    std::function<void(QObject *)> walk = [&](QObject *o) {
        for (QObject *c : o->children()) {
            auto *b = qobject_cast<QAbstractButton *>(c);
            if (b && (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
                && b->objectName() != QLatin1String("ImageList1") && c->parent()->objectName() == panelName)
                out << b;
            walk(c);
        }
    };
    walk(form);
    return out;
}

} // namespace

// Each message from the shared routines goes out as a warning box with MsgCaption and a single Ok
// button.
void TMainForm::ShowMsg(const QString &text)
{
    platform::messageBox(this, text, MsgCaption, platform::Icon::Warning, platform::Ok);
}

QString TMainForm::ReplaceTabs(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

// Only buttons whose class is exactly QCheckBox or QRadioButton are unchecked. Tool buttons, push
// buttons and subclasses keep their state.
void TMainForm::ClearChecks(QWidget *form)
{
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        if (isPlainCheckOrRadio(b))
            setCheckedQuietly(b, false);
}

void TMainForm::FillComboFromField(db::Dataset &ds, QComboBox *combo, const QString &fieldName)
{
    combo->clear();
    for (ds.first(); !ds.eof(); ds.next()) {
        const db::Field f = ds.fieldByName(fieldName);
        if (!f.isNull())
            combo->addItem(f.asString());
    }
}

void TMainForm::FillYearList(db::Dataset &ds, QComboBox *combo)
{
    // Every year that begins a key, newest first.  A key that does not begin
    // with a year is passed over; the years of the other keys are still
    // listed.  The rows may come in any order: one pass gathers the years,
    // so the keys themselves are never sorted.
    combo->clear();
    // The field index is looked up once, so the loop can read raw values by position with valueAt
    // instead of moving the dataset's cursor.
    const int field = ds.fieldByName(QStringLiteral("item_4")).index();
    // std::greater orders the set from the newest year down, and the set drops repeats. Three keys
    // starting 2009, 2010 and 2009 give the list "2010", "2009".
    std::set<int, std::greater<int>> years;
    const int rows = ds.recordCount();
    for (int p = 0; p < rows; ++p) {
        const db::Value v = ds.valueAt(p, field);
        // A value that is not text (null, for example) becomes an empty key and is skipped by the
        // length check below.
        QByteArrayView key = v.type == db::Value::Type::Text ? QByteArrayView(v.text) : QByteArrayView();
        // Leading blanks and tabs are dropped, so "  2009000001" still yields 2009.
        while (!key.isEmpty() && (key.front() == ' ' || key.front() == '\t'))
            key = key.sliced(1);
        if (key.size() < 4)
            continue;
        int year = 0;
        bool digits = true;
        // Only the first four characters are read, and each must be a digit. The loop stops at the
        // first non-digit, and that key's partial year is discarded.
        for (int i = 0; i < 4 && digits; ++i) {
            digits = key[i] >= '0' && key[i] <= '9';
            year = year * 10 + (key[i] - '0');
        }
        if (digits)
            years.insert(year);
    }
    // Years are padded to four digits, so a key starting "0987" is listed as "0987", not "987".
    for (int year : years)
        combo->addItem(QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')));
    // When no key gives a year, the list still holds one entry, the current year, so index 0 below
    // always exists.
    if (combo->count() == 0)
        combo->addItem(QString::number(platform::today().year()));
    combo->setCurrentIndex(0);
}

void TMainForm::FillComboCodeName(db::Table &table, QComboBox *combo, const QString &codeField,
                                  const QString &nameField, bool noBlank)
{
    combo->clear();
    // Turning filtering off and clearing the filter before turning it on again means every row of
    // the table is listed, whatever filter an earlier caller left on it.
    table.setFiltered(false);
    table.setFilter(QString());
    table.setFiltered(true);
    table.open();
    for (table.first(); !table.eof(); table.next()) {
        const db::Field code = table.fieldByName(codeField), name = table.fieldByName(nameField);
        if (!code.isNull() && !name.isNull())
            combo->addItem(code.asString() + QStringLiteral("  ") + name.asString());
    }
    // With noBlank false a single-blank item is appended last, which SelectComboByCode skips.
    if (!noBlank)
        combo->addItem(QStringLiteral(" "));
}

static void fillFromDict(db::Table &table, const QString &key, bool noBlank, QComboBox *combo, bool keepOld)
{
    table.setFiltered(false);
    // Only the rows of one dictionary group are read, those whose zddm equals key. The filter
    // replaces whatever filter the table had before.
    table.setFilter(db::equalsFilter(QStringLiteral("zddm"), key));
    table.setFiltered(true);
    table.open();
    combo->clear();
    for (table.first(); !table.eof(); table.next()) {
        const QString code = table.fieldByName(QStringLiteral("xxdm")).asString();
        const QString name = table.fieldByName(QStringLiteral("xxmc")).asString();
        // Rows with an empty code or name are skipped. Names starting with "**" are dropped unless
        // keepOld is set; FillComboFromDictAll sets it and FillComboFromDict does not.
        if (!code.isEmpty() && !name.isEmpty() && (keepOld || !name.startsWith(QLatin1String("**"))))
            combo->addItem(code + QStringLiteral("  ") + name);
    }
    if (!noBlank)
        combo->addItem(QStringLiteral(" "));
}

void TMainForm::FillComboFromDict(db::Table &table, const QString &key, bool noBlank, QComboBox *combo)
{
    fillFromDict(table, key, noBlank, combo, false);
}

void TMainForm::FillComboFromDictAll(db::Table &table, const QString &key, bool noBlank, QComboBox *combo)
{
    fillFromDict(table, key, noBlank, combo, true);
}

void TMainForm::ShowCodeName(db::Table &table, const QString &code, QLineEdit *control)
{
    table.close();
    // The filter is on xxdm alone, with no zddm, so the first row with that code in any group is
    // the one shown.
    table.setFilter(db::equalsFilter(QStringLiteral("xxdm"), code));
    table.setFiltered(true);
    table.open();
    // Fields 1 and 2 are taken by position. With no matching row, or fewer than three fields, the
    // control is emptied.
    if (!table.isEmpty() && table.fieldCount() >= 3)
        control->setText(table.field(1).asString() + QStringLiteral("  ") + table.field(2).asString());
    else
        control->setText(QString());
}

void TMainForm::SelectComboByCode(const QString &code, QComboBox *combo)
{
    // The loop does not stop at a match, so when several items carry the same code the last one is
    // selected. When nothing matches, the current selection is left as it was.
    int hit = -1;
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        if (text == QLatin1String(" "))
            continue;
        const qsizetype at = text.indexOf(QStringLiteral("  "));
        // An item without a double blank gives an empty code here.
        if ((at < 0 ? QString() : text.left(at).trimmed()) == code)
            hit = i;
    }
    if (hit >= 0)
        combo->setCurrentIndex(hit);
}

void TMainForm::SplitToEdits(const QString &text, QLineEdit *e1, QLineEdit *e2, QLineEdit *e3)
{
    // Missing parts become empty texts and parts after the third are ignored: "a;b" fills "a", "b"
    // and "".
    const QStringList parts = text.split(QLatin1Char(';'));
    e1->setText(parts.value(0));
    e2->setText(parts.value(1));
    e3->setText(parts.value(2));
}

// Only checks: a box whose object name ends in the n-character code is checked and no box is
// unchecked. With n = 2, code "05" checks "CheckBox05". An empty code does nothing.
void TMainForm::CheckByCode(QWidget *form, QWidget *panel, int n, const QString &code)
{
    if (code.isEmpty())
        return;
    for (QAbstractButton *b : panelBoxes(form, panel))
        if (b->objectName().right(n) == code)
            b->setChecked(true);
}

// A list without ';' is one code. Otherwise at most the first three codes are used, each trimmed,
// so "01; 03;" checks the boxes ending in "01" and "03".
void TMainForm::CheckCodes(QWidget *form, QWidget *panel, int n, const QString &list)
{
    if (list.isEmpty())
        return;
    if (!list.contains(QLatin1Char(';'))) {
        CheckByCode(form, panel, n, list);
        return;
    }
    const QStringList parts = list.split(QLatin1Char(';'));
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        CheckByCode(form, panel, n, parts[i].trimmed());
}

// A checked radio button adds its code with no separator and each checked box adds its code
// followed by ';'. A result without ';' is returned as it is.
QString TMainForm::GetCheckedCodes(QWidget *form, QWidget *panel, const QString &caption, int n)
{
    QString list;
    for (QAbstractButton *b : panelBoxes(form, panel)) {
        if (!b->isChecked())
            continue;
        if (qobject_cast<QRadioButton *>(b))
            list += b->objectName().right(n);
        else
            list += b->objectName().right(n) + QLatin1Char(';');
    }
    auto number = [this](const QString &code) {
        // Codes shorter than two characters count as 0, and so does a non-numeric code after its
        // warning. Either way a 0 keeps the pair below from being reordered.
        if (code.size() < 2)
            return 0;
        bool ok = false;
        const int v = code.toInt(&ok);
        if (!ok) {
            ShowMsg(QStringLiteral("'") + code + QStringLiteral("'") + QStringLiteral("不是数字格式！"));
            return 0;
        }
        return v;
    };
    const QStringList codes = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!list.contains(QLatin1Char(';')))
        return list; // a radio button's code, or nothing
    const int first = number(codes.value(0));
    const int second = codes.size() > 1 ? number(codes.value(1)) : 0;
    // More than two checked codes stop the action, except under the one caption named here.
    if (codes.size() > 2 && caption != QStringLiteral("知识产权形式")) {
        platform::messageBox(this,
                             QStringLiteral("'") + caption + QStringLiteral("'")
                                 + QStringLiteral("项目为复选项目，但至多选择二项！"),
                             platform::NoteCaption, platform::Icon::Question, platform::Ok);
        platform::abortSilently();
    }
    // Two codes in descending order are swapped, so checking "05" and then "03" returns "03;05;".
    if (first > 0 && second > 0 && second < first)
        return codes[1] + QLatin1Char(';') + codes[0] + QLatin1Char(';');
    return list;
}

// The value comes back trimmed. An empty one shows message and then calls platform::abortSilently
// instead of returning.
QString TMainForm::RequireText(const QString &text, const QString &message)
{
    QString value = text.trimmed();
    if (value.isEmpty()) {
        ShowMsg(message);
        platform::abortSilently();
    }
    return value;
}

// Each run closes the query first and points it at DataPath again before setting the statement, so
// a query left open on other SQL can be reused.
void TMainForm::RunQuery(db::Query &query, const QString &statement)
{
    query.close();
    query.setDatabaseName(DataPath);
    query.setSQL(statement);
    query.open();
}

// The value goes through EscapeSqlQuotes and is quoted, while field is placed in the statement as
// the caller gives it. After the delete the record list is reloaded for the chosen category and
// year.
void TMainForm::DeleteMainRecord(db::Query &query, const QString &field, const QString &value)
{
    query.close();
    query.setDatabaseName(DataPath);
    query.setSQL(QStringLiteral("DELETE FROM kjcg WHERE ") + field + QStringLiteral("=") + QStringLiteral("'")
                 + EscapeSqlQuotes(value) + QStringLiteral("'"));
    query.execSQL();
    RefreshRecordList(DM->Qrykjcg, ComboBox1, btn_page02, cbYear);
}
