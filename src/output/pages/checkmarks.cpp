/*
 * Decides which check-box labels to tick from a stored field value, and which labels hold data to
 * clear. The value is cut into codes, and a label is ticked when its name carries the field and
 * one of those codes.
 */
#include "checkmarks.h"

// Only the field at index 3 and the code one character after it are compared: "QL_patent_ty_1"
// matches field "patent_ty" with code "1", and its size of 14 exceeds 9 + 4.
bool isCheckLabel(const QString &labelName, const QString &field, const QString &code)
{
    if (code.isEmpty())
        return false;
    const qsizetype l = field.size();
    return labelName.size() > l + 4 && QStringView(labelName).mid(3, l) == field
           && QStringView(labelName).mid(l + 4) == code;
}

// With no ";" the whole value is one code; otherwise only up to three ";"-ended parts count, so
// "1;3;" gives 1 and 3, and "1;2" gives only 1.
QStringList codesToMark(const QString &storedValue)
{
    if (storedValue.isEmpty())
        return {};
    if (!storedValue.contains(QLatin1Char(';')))
        return {storedValue};
    QStringList codes;
    QString rest = storedValue;
    for (int i = 0; i < 3; ++i) {
        const qsizetype semi = rest.indexOf(QLatin1Char(';'));
        if (semi < 0)
            break; // a part without its ";" is not a code
        const QString code = rest.left(semi).trimmed();
        if (!code.isEmpty())
            codes << code;
        rest = rest.mid(semi + 1);
    }
    return codes;
}

QStringList labelsToMark(const QStringList &labelNames, const QString &field, const QString &storedValue)
{
    QStringList marked;
    const QStringList codes = codesToMark(storedValue);
    for (const QString &name : labelNames)
        for (const QString &code : codes)
            if (isCheckLabel(name, field, code)) {
                marked << name;
                break;
            }
    return marked;
}

bool isDataLabel(const QString &labelName)
{
    // indexOf finds only the first occurrence, so a name whose first "ITEM" sits before index 3 is
    // not a data label.
    return labelName.indexOf(QLatin1String("ITEM")) >= 3 || labelName.indexOf(QLatin1String("patent")) >= 3;
}

QStringList labelsToClear(const QStringList &labelNames)
{
    QStringList cleared;
    for (const QString &name : labelNames)
        if (isDataLabel(name))
            cleared << name;
    return cleared;
}
