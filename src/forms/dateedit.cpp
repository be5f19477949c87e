/*
 * Builds a row of digit-only year, month and optional day edits, and gives helpers that check and
 * normalise date parts held as text. The widget's only state is its edits; clear, isEmpty and
 * isIncomplete skip a day edit that was never made. parseDateParts takes one to four year digits
 * and one or two for month and day, and leaves it to QDate to reject impossible dates.
 */
#include "dateedit.h"

#include "base/text.h"
#include "forms/figureedit.h"
#include "platform/core/seams.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

SplitDateEdit::SplitDateEdit(QWidget *parent, const QString &yearName, const QString &monthName, const QString &dayName)
    : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(3);
    // Each part gets an edit that makeFigureEdit limits to its digit count with no decimals,
    // followed by its unit label; the lambda returns the edit.
    auto edit = [&](const QString &name, int length, int width, const char *unit) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(length);
        e->setFixedWidth(width);
        e->setAlignment(Qt::AlignCenter);
        makeFigureEdit(e, {length, 0}); // a date's parts are digits
        lay->addWidget(e);
        auto *l = new QLabel(QString::fromUtf8(unit), this);
        lay->addWidget(l);
        return e;
    };
    m_y = edit(yearName, 4, 52, "年");
    m_m = edit(monthName, 2, 32, "月");
    if (!dayName.isEmpty())
        m_d = edit(dayName, 2, 32, "日");
    lay->addStretch();
}

void SplitDateEdit::clear()
{
    // m_d stays nullptr for year-and-month dates, so each loop skips null edits.
    for (QLineEdit *e : {m_y, m_m, m_d})
        if (e)
            e->clear();
}

void SplitDateEdit::normalise()
{
    m_y->setText(m_y->text().trimmed());
    // The year is only trimmed, while month and day are padded: "7" becomes "07" and "12" stays.
    m_m->setText(padTwo(m_m->text()));
    if (m_d)
        m_d->setText(padTwo(m_d->text()));
}

bool SplitDateEdit::isEmpty() const
{
    for (QLineEdit *e : {m_y, m_m, m_d})
        if (e && !e->text().trimmed().isEmpty())
            return false;
    return true;
}

bool SplitDateEdit::isIncomplete() const
{
    for (QLineEdit *e : {m_y, m_m, m_d})
        if (e && e->text().trimmed().isEmpty())
            return true;
    return false;
}

QString padTwo(const QString &text)
{
    const QString t = text.trimmed();
    // Only a single character is padded: " 7 " gives "07", and an empty text stays empty.
    return t.size() == 1 ? QStringLiteral("0") + t : t;
}

bool isIntegerIn(const QString &text, int low, int high)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= low && v <= high;
}

// The upper bound follows platform::today(), so a year after the current one is refused.
bool isValidYear(const QString &text, int firstYear) { return isIntegerIn(text, firstYear, platform::today().year()); }

QDate parseDateParts(const QString &year, const QString &month, const QString &day)
{
    const QString y = year.trimmed(), m = month.trimmed(), d = day.trimmed();
    if (y.isEmpty() || y.size() > 4 || m.isEmpty() || m.size() > 2 || d.isEmpty() || d.size() > 2)
        return {};
    // toInt alone would also read a sign such as "+1", so each part must be ASCII digits.
    if (!base::isAsciiDigits(y) || !base::isAsciiDigits(m) || !base::isAsciiDigits(d))
        return {};
    // QDate gives an invalid date for month 13, or for day 31 in a 30-day month.
    return QDate(y.toInt(), m.toInt(), d.toInt());
}
