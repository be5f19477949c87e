/*
 * Edits one discipline leader in its dialog. prepare fills the sex and research-field combos from
 * the dictionary. loadForAdd or loadForEdit then fills the controls either from nothing or from
 * the list page's current row. validate checks the controls, and store writes them through
 * writeFields into a new row or the current row of the list page's dataset. The research-field
 * combo marks the entry changed only when the user picks an item, and ExpertUnchanged compares the
 * controls with the selected row for the dialog's change test.
 */
#include "finto11.h"

#include "base/text.h"
#include "data/dm.h"
#include "db/dataset.h"
#include "entry/recordpage.h"
#include "forms/gbkvalidator.h"
#include "organisation/fpage11.h"
#include "platform/core/seams.h"
#include "platform/widgets/dispatch.h"
#include "shell/mainform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFinto11 *Finto11 = nullptr;

const QString TFinto11::OwnUnitCode = QStringLiteral("9990001000");

namespace {

// These are GBK byte limits for the name and note fields: 20 bytes hold 10 Chinese characters or
// 20 ASCII ones.
constexpr int kNameBytes = 20;
constexpr int kNoteBytes = 160;

// Returns an empty string when the dataset is closed or has no rows, so loading or comparing
// against an empty list yields blanks instead of reading a missing row.
QString rowText(db::Dataset &ds, const char *field)
{
    if (!ds.isActive() || ds.isEmpty())
        return QString();
    return ds.fieldByName(QLatin1String(field)).asString();
}

// Stored texts lose their trailing blanks.
bool sameText(const QString &shown, const QString &stored)
{
    // Only trailing spaces are removed, so "ab  " and "ab" compare equal while leading blanks or
    // trailing tabs still count.
    auto cut = [](QString s) {
        while (!s.isEmpty() && s.back() == QLatin1Char(' '))
            s.chop(1);
        return s;
    };
    return cut(shown) == cut(stored);
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TFinto11::TFinto11(QWidget *parent)
    : ListDialog(QStringLiteral("Finto11"), TFpage11::ListName, parent, QStringLiteral("Edit1"))
{
    buildControls();
    Edit1 = changeMarker();

    // activated fires only on a user's pick, so filling the combo in prepare and selecting a code
    // in loadForEdit do not mark the entry changed.
    connect(cbry_124_1, &QComboBox::activated, this,
            [this] { platform::runHandler(this, [this] { cbry_124_1Change(); }); });
}

void TFinto11::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(12);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);

    edtry_180 = new QLineEdit(this);
    edtry_180->setObjectName(QStringLiteral("edtry_180"));
    limitGbkBytes(edtry_180, kNameBytes);
    cbry_181 = new QComboBox(this);
    cbry_181->setObjectName(QStringLiteral("cbry_181"));
    cbry_181->setMinimumWidth(90);
    form->addWidget(fieldLabel(QStringLiteral("姓名"), this), 0, 0);
    form->addWidget(edtry_180, 0, 1);
    form->addWidget(fieldLabel(QStringLiteral("性别"), this), 0, 2);
    form->addWidget(cbry_181, 0, 3);

    auto *birth = new QHBoxLayout;
    birth->setSpacing(4);
    Edt_both_1 = new QLineEdit(this);
    Edt_both_1->setObjectName(QStringLiteral("Edt_both_1"));
    Edt_both_1->setMaxLength(4);
    Edt_both_1->setFixedWidth(56);
    edt_both_2 = new QLineEdit(this);
    edt_both_2->setObjectName(QStringLiteral("edt_both_2"));
    edt_both_2->setMaxLength(2);
    edt_both_2->setFixedWidth(36);
    auto *hint = new QLabel(QStringLiteral("格式(YYYY.MM)"), this);
    hint->setObjectName(QStringLiteral("Label7"));
    hint->setStyleSheet(QStringLiteral("color: gray;"));
    birth->addWidget(Edt_both_1);
    birth->addWidget(new QLabel(QStringLiteral("年"), this));
    birth->addWidget(edt_both_2);
    birth->addWidget(new QLabel(QStringLiteral("月"), this));
    birth->addSpacing(12);
    birth->addWidget(hint);
    birth->addStretch();
    form->addWidget(fieldLabel(QStringLiteral("出生年月"), this), 1, 0);
    form->addLayout(birth, 1, 1, 1, 3);

    cbry_124_1 = new QComboBox(this);
    cbry_124_1->setObjectName(QStringLiteral("cbry_124_1"));
    form->addWidget(fieldLabel(QStringLiteral("研究领域"), this), 2, 0);
    form->addWidget(cbry_124_1, 2, 1, 1, 3);

    edtry_186 = new QLineEdit(this);
    edtry_186->setObjectName(QStringLiteral("edtry_186"));
    limitGbkBytes(edtry_186, kNoteBytes);
    form->addWidget(fieldLabel(QStringLiteral("简要说明"), this), 3, 0);
    form->addWidget(edtry_186, 3, 1, 1, 3);
    form->setColumnStretch(1, 1);
    outer->addLayout(form);
    outer->addStretch();

    outer->addLayout(makeButtonRow(Button1, Button2));
    resize(560, 220);
}

ListPage *TFinto11::listPage() const { return Fpage11; }

void TFinto11::cbry_124_1Change() { markChanged(); }

void TFinto11::prepare()
{
    MainForm->FillComboFromDict(DM->Tblzdxx, QStringLiteral("item_181"), true, cbry_181);
    MainForm->FillComboFromDict(DM->Tblzdxx, QStringLiteral("item_124_1"), true, cbry_124_1);
    // Both combos start with no item chosen after filling; loadForEdit then selects the stored
    // codes, while loadForAdd leaves them empty.
    cbry_181->setCurrentIndex(-1);
    cbry_124_1->setCurrentIndex(-1);
}

void TFinto11::loadForAdd()
{
    edtry_180->clear();
    edtry_186->clear();
    Edt_both_1->clear();
    edt_both_2->clear();
}

void TFinto11::loadForEdit()
{
    db::Dataset &ds = listPage()->rows();
    edtry_180->setText(rowText(ds, "item_180"));
    // Stored codes are trimmed before the combo is searched, so trailing blanks in the row do not
    // stop a match.
    MainForm->SelectComboByCode(rowText(ds, "item_181").trimmed(), cbry_181);
    MainForm->SelectComboByCode(rowText(ds, "item_124_1").trimmed(), cbry_124_1);
    edtry_186->setText(rowText(ds, "item_186"));
    // The birth date is stored as year, dot, month: "1959.03" fills 1959 and 03, and "1959.3"
    // fills 1959 and 3, since mid(5, 2) takes at most what follows the dot.
    const QString birth = rowText(ds, "item_182");
    Edt_both_1->setText(birth.left(4));
    edt_both_2->setText(birth.mid(5, 2));
}

bool TFinto11::inputEmpty(bool forQuit)
{
    // "储存" always checks; only leaving skips the question on an empty entry.
    return forQuit && edtry_186->text().isEmpty() && edtry_180->text().isEmpty();
}

void TFinto11::validate()
{
    // Checks run in screen order, and each calls fail with the control to focus (nullptr for name
    // and sex) and its message. The year must be ASCII digits between FirstYearOfBirth and the
    // current year, so a year later than today's is refused; the month must be 1 to 12, so "13" or
    // "1a" fail.
    const int thisYear = platform::today().year();
    if (edtry_180->text().trimmed().isEmpty())
        fail(nullptr, QStringLiteral("姓名不能为空！"));
    // The first two characters of the combo text are the code that writeFields stores, so an item
    // whose first two characters are blank counts as no sex.
    if (cbry_181->currentText().left(2).trimmed().isEmpty())
        fail(nullptr, QStringLiteral("性别不能为空！"));
    if (Edt_both_1->text().isEmpty() || edt_both_2->text().isEmpty())
        fail(Edt_both_1, QStringLiteral("出生年月均不能为空！"));
    const QString year = Edt_both_1->text().trimmed();
    if (!base::isAsciiDigits(year) || !isIntegerIn(year, FirstYearOfBirth, thisYear))
        fail(Edt_both_1, QStringLiteral("出生年份不合法！"));
    const QString month = edt_both_2->text().trimmed();
    if (!base::isAsciiDigits(month) || !isIntegerIn(month, 1, 12))
        fail(edt_both_2, QStringLiteral("出生月份不合法！"));
}

QString TFinto11::birthText(const QString &year, const QString &month)
{
    // The month as typed ("1959.3" stays so): a stored date is not rewritten.
    return year.trimmed() + QLatin1Char('.') + month.trimmed();
}

void TFinto11::writeFields(db::Dataset &ds, bool trimName)
{
    // Each combo stores the first two characters of its text as the code. The name is trimmed only
    // when adding; an edit writes it as shown.
    ds.fieldByName(QStringLiteral("item_180")).setAsString(trimName ? edtry_180->text().trimmed() : edtry_180->text());
    ds.fieldByName(QStringLiteral("item_181")).setAsString(cbry_181->currentText().left(2));
    ds.fieldByName(QStringLiteral("item_182")).setAsString(birthText(Edt_both_1->text(), edt_both_2->text()));
    ds.fieldByName(QStringLiteral("item_186")).setAsString(edtry_186->text());
    ds.fieldByName(QStringLiteral("item_124_1")).setAsString(cbry_124_1->currentText().left(2));
}

void TFinto11::store(Mode mode)
{
    ListPage *page = listPage();
    if (mode == Mode::Add) {
        // The order is taken before the row is appended, so the new leader gets the next number in
        // item_187, the list's order field.
        const int order = page->nextOrder();
        page->appendRow([&](db::Dataset &ds) {
            ds.fieldByName(QStringLiteral("item_187")).setAsString(QString::number(order));
            writeFields(ds, true);
            // Every added leader carries the own unit code, which is also the code
            // openDisciplineLeaders falls back to when the unit table has no code.
            ds.fieldByName(QStringLiteral("unitcode")).setAsString(OwnUnitCode);
        });
        // The list now holds at least one row, so delete and edit become usable.
        if (Fpage11)
            Fpage11->setRowCommandsEnabled(true);
    } else {
        page->editCurrentRow([&](db::Dataset &ds) { writeFields(ds, false); });
    }
    page->grid->refresh();
}

void TFinto11::afterStored(Mode mode)
{
    // After an add, only name and note are cleared; sex, birth date and research field stay for
    // the next entry.
    if (mode == Mode::Add) {
        edtry_180->clear();
        edtry_186->clear();
    }
}

bool TFinto11::ExpertUnchanged()
{
    db::Dataset &ds = listPage()->rows();
    // The two texts are compared ignoring trailing blanks. The sex compares the trimmed first
    // three characters of the combo text with the trimmed stored code. A marker text of "1" counts
    // as a change, and the birth year and month are compared with the stored date split as
    // loadForEdit splits it.
    return sameText(edtry_186->text(), rowText(ds, "item_186")) && sameText(edtry_180->text(), rowText(ds, "item_180"))
           && rowText(ds, "item_181").trimmed() == cbry_181->currentText().left(3).trimmed()
           && Edit1->text() != QLatin1String("1") && Edt_both_1->text() == rowText(ds, "item_182").left(4)
           && edt_both_2->text() == rowText(ds, "item_182").mid(5, 2);
}
