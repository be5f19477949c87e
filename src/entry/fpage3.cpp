/*
 * Builds the record page for project source, approval number and name, invested funds and
 * appraisal, and moves its values between the record and its controls. The constructor builds four
 * groups of controls and then wires their signals, with every handler run through
 * platform::runHandler. Ticking a source box fills the sub-class list from DM->TblDFJHZDXX.
 * Changing any fund figure rechecks the parts and rewrites the read-only local sum Edt_142 and the
 * total Edt_149. RecordPage drives the rest: loadFields fills the controls from the record, checks
 * refuses bad input through fail, and collect writes the controls back into RecordValues.
 */
#include "fpage3.h"

#include "entry/help.h"

#include "data/dm.h"
#include "db/dataset.h"
#include "forms/controls.h"
#include "forms/gbkvalidator.h"
#include "platform/widgets/dispatch.h"
#include "shell/mainform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <limits>

// Page pointer for other code to reach; this file only defines it, as null.
TFpage3 *Fpage3 = nullptr;

namespace {

const QString kPageCaption = QStringLiteral("课题立项，评价情况");
const QString kSourceCaption = QStringLiteral("课题来源");
// Colour Label1 takes while cb_126_01 is ticked, marking the approval number and name as required
// by checks.
const QColor kMaroon(128, 0, 0);
// Places allowed before the point in a funding figure, as in the hint "9999999". It is given to
// addFigure for the edits and used by checks on the two sums.
constexpr int kFigureLength = 7;
// Lower bound for isIntegerIn on month and day, so only the upper bounds 12 and 31 apply there. A
// zero is left to the whole-date test at the end of checks.
constexpr int kAnyLow = std::numeric_limits<int>::min();

// An exclusive radio button cannot be unticked directly.
void untick(QAbstractButton *b)
{
    // An unticked box needs nothing, and this also spares the autoExclusive round trip.
    if (!b->isChecked())
        return;
    const bool exclusive = b->autoExclusive();
    // With exclusivity lifted for this one call the box can go unticked. The saved flag is then
    // restored so the group keeps working as radio buttons.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(exclusive);
}

QString trimmedText(const QLineEdit *e) { return e->text().trimmed(); }

// Source sub-class and appraisal lists size from a minimum content length rather than their
// longest item, so long names do not widen the layout.
QComboBox *listCombo(const char *name, QWidget *parent)
{
    QComboBox *c = makeComboBox(parent, QLatin1String(name));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

} // namespace

TFpage3::TFpage3(QWidget *parent)
    : RecordPage(QStringLiteral("Fpage3"), QStringLiteral("btn_page03"), kPageCaption, parent)
{
    // Must come first: every connect below uses the member pointers that buildControls fills.
    buildControls();

    // Any tick or untick of a source box goes to cb_126OnClick with that box and its new state.
    connect(Pl_126, &CodePanel::boxToggled, this, [this](QAbstractButton *box, bool on) {
        platform::runHandler(this, [=, this] { cb_126OnClick(box, on); });
    });
    // Choosing a national-plan kind makes the source "国家计划".
    connect(Pl_140, &CodePanel::boxToggled, this, [this](QAbstractButton *, bool on) {
        // Only a kind being ticked counts. Unticking a kind leaves the source alone. cb_126_01 is
        // disabled in buildSources, so this is the path by which the user's choice ticks it.
        if (on)
            platform::runHandler(this, [this] { cb_126_01->setChecked(true); });
    });
    // Recolours on every toggle of cb_126_01, whatever caused it, loads included.
    connect(cb_126_01, &QAbstractButton::toggled, this, [this] { colourLabel1(); });

    // Typing in any of the three local parts recomputes the local sum.
    for (QLineEdit *e : {Edt_142_1, Edt_142_2, Edt_142_3})
        connect(e, &QLineEdit::textChanged, this,
                [this] { platform::runHandler(this, [this] { Edt_142_1Change(); }); });
    // Edt_142 is in this list, so when Edt_142_1Change writes the local sum, its textChanged
    // recomputes the total as well. An edit to a local part therefore reaches Edt_149 too.
    for (QLineEdit *e : {Edt_141, Edt_142, Edt_148, Edt_143, Edt_144, Edt_243, Edt_244, Edt_145})
        connect(e, &QLineEdit::textChanged, this, [this] { platform::runHandler(this, [this] { Edt_141Change(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { platform::runHandler(this, [this] { Button3Click(); }); });
    markHelpButtonWired(Button3);
}

void TFpage3::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(12, 4, 12, 4);
    root->setSpacing(10);
    root->addWidget(makeHeading(this, kPageCaption));
    buildSources(root);
    buildProject(root);
    buildFunding(root);
    buildAppraisal(root);
    // The stretch keeps the groups at the top and the button row at the bottom when the page is
    // taller than its content.
    root->addStretch();
    root->addWidget(makeButtonRow(this));
}

// The project's sources: "国家计划" with its kinds on the first row, the
// other sources below, and the sub-classes of the chosen plan.
void TFpage3::buildSources(QVBoxLayout *root)
{
    auto *gbSource = new QGroupBox(kSourceCaption, this);
    gbSource->setObjectName(QStringLiteral("gbSource"));
    auto *sourceLay = new QVBoxLayout(gbSource);
    sourceLay->setContentsMargins(8, 4, 8, 4);
    sourceLay->setSpacing(2);

    // Order matters: boxes() is paired with sourceSlots by index, so entry i becomes the member
    // named in slot i. Code "01" must stay first, since the layout below treats box 0 as 国家计划.
    const QList<CodeCaption> sources = {
        {QStringLiteral("01"), QString()}, // its caption is Label_gjjh: the box itself is not for clicking
        {QStringLiteral("02"), QStringLiteral("部门计划")},
        {QStringLiteral("03"), QStringLiteral("地方计划")},
        {QStringLiteral("05"), QStringLiteral("部门基金")},
        {QStringLiteral("06"), QStringLiteral("地方基金")},
        {QStringLiteral("07"), QStringLiteral("国际合作")},
        {QStringLiteral("08"), QStringLiteral("横向委托")},
        {QStringLiteral("09"), QStringLiteral("民间基金")},
        {QStringLiteral("10"), QStringLiteral("自选")},
        {QStringLiteral("19"), QStringLiteral("其他")}};
    // Built with five columns; its grid is rearranged further down.
    Pl_126 =
        new CodePanel(gbSource, QStringLiteral("Pl_126"), CodePanel::CheckBoxes, QStringLiteral("cb_126_"), sources, 5);
    const QList<QAbstractButton *> sourceBoxes = Pl_126->boxes();
    QAbstractButton **sourceSlots[] = {&cb_126_01, &cb_126_02, &cb_126_03, &cb_126_05, &cb_126_06,
                                       &cb_126_07, &cb_126_08, &cb_126_09, &cb_126_10, &cb_126_19};
    for (int i = 0; i < sourceBoxes.size(); ++i)
        *sourceSlots[i] = sourceBoxes[i];
    // Disabled so it cannot be clicked; ticking a kind in Pl_140 ticks it instead.
    cb_126_01->setEnabled(false);
    // Parented to Pl_126 so it can share the panel's grid row with the box.
    Label_gjjh = makeLabel(Pl_126, QStringLiteral("国家计划"), QStringLiteral("Label_gjjh"));

    const QList<CodeCaption> kinds = {{QStringLiteral("1"), QStringLiteral("高技术研究发展计划(863计划）")},
                                      {QStringLiteral("3"), QStringLiteral("基础研究计划")},
                                      {QStringLiteral("6"), QStringLiteral("科技基础条件平台建设  ")},
                                      {QStringLiteral("7"), QStringLiteral("国家科技支撑计划")},
                                      {QStringLiteral("8"), QStringLiteral("政策引导类计划及专项")},
                                      {QStringLiteral("9"), QStringLiteral("其他")}};
    // Nested inside the source panel with three columns, which puts the six kinds in two rows.
    Pl_140 =
        new CodePanel(Pl_126, QStringLiteral("Pl_140"), CodePanel::RadioButtons, QStringLiteral("RB_140_"), kinds, 3);
    // The border applies only to the widget named Pl_140. WA_StyledBackground lets the style
    // sheet's border be painted on it.
    Pl_140->setStyleSheet(QStringLiteral("#Pl_140 { border: 1px solid palette(mid); }"));
    Pl_140->setAttribute(Qt::WA_StyledBackground);
    // Same pairing by index as for the sources: kinds order must match kindSlots.
    const QList<QAbstractButton *> kindBoxes = Pl_140->boxes();
    QAbstractButton **kindSlots[] = {&RB_140_1, &RB_140_3, &RB_140_6, &RB_140_7, &RB_140_8, &RB_140_9};
    for (int i = 0; i < kindBoxes.size(); ++i)
        *kindSlots[i] = kindBoxes[i];

    // "国家计划" with its kinds on the first row, the other sources below.
    auto *grid = static_cast<QGridLayout *>(Pl_126->layout());
    // Every box is taken out of the grid first, so re-adding them below never puts two items in
    // one cell.
    for (QAbstractButton *b : sourceBoxes)
        grid->removeWidget(b);
    // The box and its caption in line, as a box with its own text, and
    // level with the middle of the kinds beside them.
    auto *national = new QHBoxLayout;
    national->setContentsMargins(0, 0, 0, 0);
    // The gap equals the style's spacing between a check box and its own text, so the box and the
    // separate label look like one check box.
    national->setSpacing(cb_126_01->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, cb_126_01));
    national->addWidget(cb_126_01, 0, Qt::AlignVCenter);
    national->addWidget(Label_gjjh, 0, Qt::AlignVCenter);
    national->addStretch();
    grid->addLayout(national, 0, 0, Qt::AlignVCenter);
    // Row 0: 国家计划 in column 0, the kinds spanning columns 1 to 4.
    grid->addWidget(Pl_140, 0, 1, 1, 4);
    // Remaining nine sources from row 1, five per row. For example, i = 1 (02) goes to row 1,
    // column 0; i = 5 (07) to row 1, column 4; i = 6 (08) to row 2, column 0; i = 9 (19) to row 2,
    // column 3.
    for (int i = 1; i < sourceBoxes.size(); ++i)
        grid->addWidget(sourceBoxes[i], 1 + (i - 1) / 5, (i - 1) % 5);
    // Five equal columns, so the lower rows line up with the kinds' span.
    for (int col = 0; col < 5; ++col)
        grid->setColumnStretch(col, 1);
    sourceLay->addWidget(Pl_126);

    auto *subRow = new QHBoxLayout;
    // Its text is set per source in cb_126OnClick.
    Lb_41 = new QLabel(gbSource);
    Lb_41->setObjectName(QStringLiteral("Lb_41"));
    CB_41 = listCombo("CB_41", gbSource);
    CB_41->setMinimumWidth(360);
    subRow->addSpacing(6);
    subRow->addWidget(Lb_41);
    subRow->addWidget(CB_41);
    subRow->addStretch();
    // Both start hidden. GetItem41List shows them when the chosen source has rows, and loadFields
    // hides them when the record has no sub-class.
    for (QWidget *w : {static_cast<QWidget *>(Lb_41), static_cast<QWidget *>(CB_41)}) {
        // Showing and hiding the sub-classes does not move the rest of the page.
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
        w->hide();
    }
    sourceLay->addLayout(subRow);
    root->addWidget(gbSource);
}

void TFpage3::buildProject(QVBoxLayout *root)
{
    auto *projectRow = new QHBoxLayout;
    projectRow->setContentsMargins(4, 0, 4, 0);
    Label1 = makeLabel(this, QStringLiteral("课题立项编号"), QStringLiteral("Label1"));
    Edt_127 = makeLineEdit(this, QStringLiteral("Edt_127"), 30);
    Edt_127->setFixedWidth(210);
    Edt_127_1 = makeLineEdit(this, QStringLiteral("Edt_127_1"), 140);
    projectRow->addWidget(Label1);
    projectRow->addWidget(Edt_127);
    projectRow->addSpacing(12);
    projectRow->addWidget(new QLabel(QStringLiteral("课题立项名称"), this));
    projectRow->addWidget(Edt_127_1, 1);
    root->addLayout(projectRow);
}

// The invested funds: figure edits, the local and total sums read-only.
void TFpage3::buildFunding(QVBoxLayout *root)
{
    auto *gbMoney = new QGroupBox(QStringLiteral("实际投入经费（万元）"), this);
    gbMoney->setObjectName(QStringLiteral("gbMoney"));
    auto *money = new QGridLayout(gbMoney);
    money->setContentsMargins(8, 4, 8, 4);
    money->setHorizontalSpacing(6);
    money->setVerticalSpacing(4);
    // Adds one label and edit pair to the grid, taking two grid columns per logical column: col 3
    // puts the label in column 6 and the edit in column 7. Sums are read-only and take no focus;
    // all other edits are registered through addFigure.
    auto figure = [&](QLineEdit *&edit, const char *name, const char *caption, int row, int col, bool sum = false) {
        edit = makeLineEdit(gbMoney, QLatin1String(name));
        edit->setFixedWidth(86);
        edit->setAlignment(Qt::AlignRight);
        if (sum) {
            // No length limit: a sum beyond seven places must show whole for
            // the length check to refuse it.
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
            edit->setStyleSheet(QStringLiteral("background: palette(window);"));
        } else {
            // The sums check every part again, the one just left included.
            addFigure(edit, QStringLiteral("ITEM_") + QLatin1String(name).mid(4), QString::fromUtf8(caption),
                      kFigureLength, true, [this, local = QByteArray(name).startsWith("Edt_142_")] {
                          platform::runHandler(this, [this, local] { local ? Edt_142_1Change() : Edt_141Change(); });
                      });
        }
        money->addWidget(makeFieldLabel(gbMoney, QString::fromUtf8(caption)), row, col * 2);
        money->addWidget(edit, row, col * 2 + 1);
    };
    figure(Edt_141, "Edt_141", "国家投入", 0, 0);
    figure(Edt_148, "Edt_148", "部门投入", 0, 1);
    figure(Edt_143, "Edt_143", "基金投入", 0, 2);
    figure(Edt_144, "Edt_144", "自有资金", 0, 3);
    figure(Edt_142_1, "Edt_142_1", "省级投入", 1, 0);
    figure(Edt_142_2, "Edt_142_2", "地级投入", 1, 1);
    figure(Edt_142_3, "Edt_142_3", "县级投入", 1, 2);
    // The two sums, local and total, are the only figures passed true.
    figure(Edt_142, "Edt_142", "地方投入", 1, 3, true);
    figure(Edt_243, "Edt_243", "银行贷款", 2, 0);
    figure(Edt_244, "Edt_244", "国外资金", 2, 1);
    figure(Edt_145, "Edt_145", "其他", 2, 2);
    figure(Edt_149, "Edt_149", "总计（万元）", 2, 3, true);
    auto *moneyHint = new QLabel(QStringLiteral("（数据长度及格式均为：9999999）"), gbMoney);
    moneyHint->setObjectName(QStringLiteral("LabelMoneyHint"));
    moneyHint->setStyleSheet(QStringLiteral("color: maroon;"));
    money->addWidget(moneyHint, 3, 0, 1, 8);
    // Column 8 takes the spare width, so the eight label and edit columns keep their size.
    money->setColumnStretch(8, 1);
    root->addWidget(gbMoney);
}

void TFpage3::buildAppraisal(QVBoxLayout *root)
{
    auto *gbAppraisal = new QGroupBox(QStringLiteral("评价情况"), this);
    gbAppraisal->setObjectName(QStringLiteral("gbAppraisal"));
    auto *appraisal = new QGridLayout(gbAppraisal);
    appraisal->setContentsMargins(8, 4, 8, 4);
    appraisal->setVerticalSpacing(4);
    cb_21 = listCombo("cb_21", gbAppraisal);
    // Two form lists share one slot, and only one is ever visible. loadFields picks it by
    // appliedTechnology and fills it from its own dictionary field.
    cb_21_l = listCombo("cb_21_l", gbAppraisal);
    auto *forms = new QHBoxLayout;
    for (QComboBox *c : {cb_21, cb_21_l}) {
        c->setFixedWidth(180);
        forms->addWidget(c);
    }
    // Hidden from the start; loadFields sets both lists' visibility for each record.
    cb_21_l->hide();
    forms->addStretch();
    Edt_130 = makeLineEdit(gbAppraisal, QStringLiteral("Edt_130"), 80);
    edt_22 = makeLineEdit(gbAppraisal, QStringLiteral("edt_22"), 30);
    date_34 = new SplitDateEdit(gbAppraisal, QStringLiteral("edt_34_y"), QStringLiteral("edt_34_m"),
                                QStringLiteral("edt_34_d"));
    date_34->setObjectName(QStringLiteral("date_34"));
    date_34->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The three part edits are kept as members so checks and collect can read them directly.
    edt_34_y = date_34->year();
    edt_34_m = date_34->month();
    edt_34_d = date_34->day();
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(date_34);
    dateRow->addSpacing(16);
    dateRow->addWidget(new QLabel(QStringLiteral("(日期格式：YYYY.MM.DD)"), gbAppraisal));
    dateRow->addStretch();
    appraisal->addWidget(makeFieldLabel(gbAppraisal, QStringLiteral("评价方式")), 0, 0);
    appraisal->addLayout(forms, 0, 1);
    appraisal->addWidget(makeFieldLabel(gbAppraisal, QStringLiteral("评价报告编号")), 0, 2);
    appraisal->addWidget(edt_22, 0, 3);
    appraisal->addWidget(makeFieldLabel(gbAppraisal, QStringLiteral("评价单位")), 1, 0);
    appraisal->addWidget(Edt_130, 1, 1, 1, 3);
    appraisal->addWidget(makeFieldLabel(gbAppraisal, QStringLiteral("评价日期")), 2, 0);
    appraisal->addLayout(dateRow, 2, 1, 1, 3);
    appraisal->setColumnStretch(1, 1);
    appraisal->setColumnStretch(3, 1);
    root->addWidget(gbAppraisal);
}

// Uses the same test as loadFields, so checks and collect read whichever list is shown.
QComboBox *TFpage3::appraisalCombo() const { return appliedTechnology() ? cb_21 : cb_21_l; }

QString TFpage3::sourceCaption(const QAbstractButton *box) const
{
    // cb_126_01 has no text of its own (its caption lives in Label_gjjh), so its caption is taken
    // from the label.
    return box == cb_126_01 ? Label_gjjh->text() : box->text();
}

void TFpage3::colourLabel1()
{
    QPalette p = Label1->palette();
    // Maroon while 国家计划 is ticked; otherwise the page's own text colour, so theme changes are
    // followed.
    p.setColor(QPalette::WindowText, cb_126_01->isChecked() ? kMaroon : palette().color(QPalette::WindowText));
    Label1->setPalette(p);
}

void TFpage3::showEvent(QShowEvent *e)
{
    RecordPage::showEvent(e);
    // Recolours on each show, as well as on toggles and at the end of loadFields.
    colourLabel1();
}

void TFpage3::GetItem41List(db::Table &table, const QString &sourceCode, bool noBlank, QLabel *label, QComboBox *combo)
{
    // Filtering is switched off while the filter changes and back on after. The table then opens
    // with only the rows whose item_126 equals sourceCode.
    table.setFiltered(false);
    table.setFilter(db::equalsFilter(QStringLiteral("item_126"), sourceCode));
    table.setFiltered(true);
    table.open();
    combo->clear();
    // No rows for the source: the combo is left empty and both widgets are hidden.
    if (table.isEmpty()) {
        combo->hide();
        label->hide();
        return;
    }
    combo->show();
    label->show();
    for (table.first(); !table.eof(); table.next()) {
        const QString code = table.fieldByName(QStringLiteral("item_41_")).asString();
        const QString name = table.fieldByName(QStringLiteral("xxmc")).asString();
        // Rows missing a code or a name are skipped, so a source whose rows all lack one still
        // shows an empty list.
        if (!code.isEmpty() && !name.isEmpty())
            combo->addItem(code + QStringLiteral("  ") + name);
    }
    if (!noBlank)
        combo->addItem(QStringLiteral(" "));
    combo->setCurrentIndex(-1); // the user picks; nothing is chosen for him
}

void TFpage3::cb_126OnClick(QAbstractButton *box, bool on)
{
    // Runs on ticks and unticks alike. Whenever 国家计划 is found unticked, every kind is cleared
    // through untick, since they are exclusive radio buttons.
    if (!cb_126_01->isChecked())
        for (QAbstractButton *kind : Pl_140->boxes())
            untick(kind);
    // An untick stops here and leaves the sub-class list as it was.
    if (!on)
        return;
    // Unticks the other boxes of the panel, keeping one source at a time.
    UncheckSiblings(this, Pl_126, box->objectName());
    CB_41->clear();
    CB_41->show();
    // For source 02 the label reads “部门计划”的下属分类.
    Lb_41->setText(QStringLiteral("“") + sourceCaption(box) + QStringLiteral("”的下属分类"));
    // The source code is the last two characters of the box name: "cb_126_05" gives "05".
    GetItem41List(DM->TblDFJHZDXX, box->objectName().right(2), false, Lb_41, CB_41);
}

void TFpage3::Edt_142_1Change()
{
    const std::pair<QLineEdit *, const char *> parts[] = {{Edt_142_1, "读取数据时，发现“省级投入”:"},
                                                          {Edt_142_2, "读取数据时，发现“地级投入”:"},
                                                          {Edt_142_3, "读取数据时，发现“县级投入”:"}};
    double sum = 0;
    // Each part is checked with its own message prefix, then added. Writing Edt_142 afterwards
    // fires its textChanged, which runs Edt_141Change.
    for (const auto &[edit, prefix] : parts) {
        checkFigure(edit, QString::fromUtf8(prefix));
        sum += figureValue(edit->text());
    }
    Edt_142->setText(figureText(sum));
}

void TFpage3::Edt_141Change()
{
    const std::pair<QLineEdit *, const char *> sources[] = {
        {Edt_141, "“国家投入”:"}, {Edt_142, "“地方投入”:"}, {Edt_148, "“部门投入”:"}, {Edt_143, "“基金投入”:"},
        {Edt_144, "“自有资金”:"}, {Edt_243, "“银行贷款”:"}, {Edt_244, "“国外资金”:"}, {Edt_145, "“其他”:"}};
    double sum = 0;
    // Edt_142 stands in for the three local parts here, so they count once, through their sum.
    for (const auto &[edit, prefix] : sources) {
        checkFigure(edit, QString::fromUtf8(prefix));
        sum += figureValue(edit->text());
    }
    Edt_149->setText(figureText(sum));
}

void TFpage3::loadFields()
{
    MainForm->ClearChecks(this);
    Edt_127->setText(recordText(QStringLiteral("ITEM_127")));
    Edt_127_1->setText(recordText(QStringLiteral("ITEM_127_1")));
    Edt_130->setText(recordText(QStringLiteral("ITEM_130")));
    edt_22->setText(recordText(QStringLiteral("ITEM_22")));

    // Ticking the stored source builds its sub-class list.
    const QString source = recordText(QStringLiteral("ITEM_126"));
    // Source codes are two characters wide, kind codes one.
    MainForm->CheckCodes(this, Pl_126, 2, source);
    MainForm->CheckCodes(this, Pl_140, 1, recordText(QStringLiteral("ITEM_140")));
    const QString subClass = recordText(QStringLiteral("ITEM_41_1")).trimmed();
    // With no stored sub-class the list stays hidden, even if the source has sub-classes.
    if (subClass.isEmpty()) {
        CB_41->hide();
        Lb_41->hide();
    } else {
        // "05;": the code before the closing ";".
        GetItem41List(DM->TblDFJHZDXX, source.size() >= 3 ? source.mid(source.size() - 3, 2) : QString(), false, Lb_41,
                      CB_41);
        MainForm->SelectComboByCode(subClass, CB_41);
    }

    // The record's category picks both the visible list and its dictionary field, item_21 or
    // item_21_l.
    const bool applied = appliedTechnology();
    cb_21->setVisible(applied);
    cb_21_l->setVisible(!applied);
    QComboBox *form = appraisalCombo();
    MainForm->FillComboFromDict(DM->Tblzdxx, applied ? QStringLiteral("item_21") : QStringLiteral("item_21_l"), false,
                                form);
    // Cleared first, so a stored code that is not in the list leaves nothing chosen.
    form->setCurrentIndex(-1);
    MainForm->SelectComboByCode(recordText(QStringLiteral("ITEM_21")).trimmed(), form);

    // The parts before their sums: each change recomputes the sums, and the
    // stored sums are shown last.
    const std::pair<QLineEdit *, const char *> figures[] = {
        {Edt_142_1, "ITEM_142_1"}, {Edt_142_2, "ITEM_142_2"}, {Edt_142_3, "ITEM_142_3"}, {Edt_142, "ITEM_142"},
        {Edt_141, "ITEM_141"},     {Edt_148, "ITEM_148"},     {Edt_143, "ITEM_143"},     {Edt_144, "ITEM_144"},
        {Edt_243, "ITEM_243"},     {Edt_244, "ITEM_244"},     {Edt_145, "ITEM_145"},     {Edt_149, "ITEM_149"}};
    // Each assignment fires textChanged and so recomputes the sums; the loaded Edt_142 and Edt_149
    // are then overwritten by the stored sums.
    for (const auto &[edit, field] : figures)
        edit->setText(recordText(QLatin1String(field)));

    // Stored as YYYY.MM.DD: characters 0–3 are the year, 5–6 the month, 8–9 the day. A shorter or
    // empty text leaves the later parts empty.
    const QString date = recordText(QStringLiteral("ITEM_34"));
    edt_34_y->setText(date.mid(0, 4));
    edt_34_m->setText(date.mid(5, 2));
    edt_34_d->setText(date.mid(8, 2));
    // toggled fires only on a change, so the colour is set here even when the tick state stayed
    // the same.
    colourLabel1();
}

void TFpage3::checks()
{
    // Tests run in this order, and each refusal goes through fail with its own message.
    if (comboCode(appraisalCombo()).isEmpty())
        fail(nullptr, QStringLiteral("“评价形式”不能为空！"));
    if (MainForm->GetCheckedCodes(this, Pl_126, kSourceCaption, 2).isEmpty())
        fail(nullptr, QStringLiteral("“课题来源”不能为空！"));
    // A 国家计划 source makes both the approval number and name required.
    if (cb_126_01->isChecked()) {
        if (trimmedText(Edt_127).isEmpty())
            fail(nullptr, QStringLiteral("“课题来源”为“国家计划”的项目，“课题立项编号”不能为空！"));
        if (trimmedText(Edt_127_1).isEmpty())
            fail(nullptr, QStringLiteral("“课题来源”为“国家计划”的项目，“课题立项名称”不能为空！"));
    }
    // The sums may carry fractions: the places before the point count.
    if (digitsBeforePoint(Edt_142->text()) > kFigureLength || digitsBeforePoint(Edt_149->text()) > kFigureLength)
        fail(nullptr, QStringLiteral("经费最大长度不超得过7位！"));

    const QString y = trimmedText(edt_34_y), m = trimmedText(edt_34_m), d = trimmedText(edt_34_d);
    // Year range comes from FirstYear.
    if (!y.isEmpty() && !isValidYear(y, FirstYear))
        fail(edt_34_y, QStringLiteral("非法年份！合理年份应为1949年至今!"));
    // Only the upper bound is tested: "13" fails here, while "0" passes on to the whole-date test
    // below.
    if (!m.isEmpty() && !isIntegerIn(m, kAnyLow, 12))
        fail(edt_34_m, QStringLiteral("非法月份!"));
    if (!d.isEmpty() && !isIntegerIn(d, kAnyLow, 31))
        fail(edt_34_d, QStringLiteral("非法日期!"));
    // A month or day 0, or a missing part, ends here.
    if (!date_34->isEmpty() && !parseDateParts(y, m, d).isValid())
        fail(edt_34_y, QStringLiteral("日期非法!"));
}

void TFpage3::collect(RecordValues &values)
{
    // Texts are stored as typed, untrimmed; figures below are trimmed.
    const std::pair<const char *, QLineEdit *> texts[] = {
        {"ITEM_127", Edt_127}, {"ITEM_127_1", Edt_127_1}, {"ITEM_130", Edt_130}, {"ITEM_22", edt_22}};
    for (const auto &[field, edit] : texts)
        values.set(QLatin1String(field), edit->text());
    const std::pair<const char *, QLineEdit *> figures[] = {
        {"ITEM_142_1", Edt_142_1}, {"ITEM_142_2", Edt_142_2}, {"ITEM_142_3", Edt_142_3}, {"ITEM_142", Edt_142},
        {"ITEM_141", Edt_141},     {"ITEM_148", Edt_148},     {"ITEM_143", Edt_143},     {"ITEM_144", Edt_144},
        {"ITEM_243", Edt_243},     {"ITEM_244", Edt_244},     {"ITEM_145", Edt_145},     {"ITEM_149", Edt_149}};
    for (const auto &[field, edit] : figures)
        values.set(QLatin1String(field), trimmedText(edit));

    values.set(QStringLiteral("ITEM_126"), MainForm->GetCheckedCodes(this, Pl_126, kSourceCaption, 2));
    values.set(QStringLiteral("ITEM_140"), MainForm->GetCheckedCodes(this, Pl_140, kSourceCaption, 1));

    const QString y = trimmedText(edt_34_y), m = trimmedText(edt_34_m), d = trimmedText(edt_34_d);
    // An incomplete date is stored as empty. Otherwise the year, month and day are joined with
    // points, the month and day through padTwo.
    values.set(QStringLiteral("ITEM_34"),
               date_34->isIncomplete() ? QString() : y + QLatin1Char('.') + padTwo(m) + QLatin1Char('.') + padTwo(d));
    values.set(QStringLiteral("ITEM_41_1"), comboCode(CB_41));
    // The code is the first three characters of the shown item, trimmed.
    values.set(QStringLiteral("ITEM_21"), appraisalCombo()->currentText().left(3).trimmed());
}

// Help is looked up by this page's object name, "Fpage3".
void TFpage3::Button3Click() { showPageHelp(objectName()); }
