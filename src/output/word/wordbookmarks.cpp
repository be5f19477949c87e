/*
 * Turns one WordRecord into (bookmark, text) pairs for one of four forms and hands each pair to a
 * BookmarkSink. writeBookmarks picks a per-form function, and that function drives a Writer. The
 * Writer's helpers read a field of the record's main row, optionally look its code up in the
 * CodeTables, and pass the result to the sink in call order. Repeating lists go through
 * Writer::rows, which numbers bookmarks by row up to a per-form cap. allBookmarks runs the same
 * code on a made-up record with rows past every cap, to list each bookmark a form can produce.
 */
#include "output/word/wordbookmarks.h"

#include "output/word/wordvalues.h"

namespace word {

namespace {

// The trailing semicolon is part of the match, so projectSource can put the bracketed kind right
// before the separator it re-adds.
const QString kNationalPlan = QStringLiteral("国家科技计划;");

// Holds references only, so the record, tables and sink must outlive the Writer. r is the record's
// main row that field reads; rec supplies the lists and applied().
class Writer {
public:
    Writer(const WordRecord &record, const CodeTables &tables, const BookmarkSink &sink)
        : r(record.record), rec(record), t(tables), out(sink)
    {}

    QString field(const QString &name) const { return r[name]; }

    void put(const QString &bookmark, const QString &text) { out(bookmark, text); }

    // The field of the same name, as stored.
    void plain(std::initializer_list<QString> names)
    {
        for (const QString &n : names)
            put(n, field(n));
    }
    void plainFrom(const QString &bookmark, const QString &fieldName) { put(bookmark, field(fieldName)); }
    // The lower-cased bookmark name is the code table key and the field of the same name supplies
    // the code, for example key "item_123" with field("item_123").
    void dict(std::initializer_list<QString> names)
    {
        for (const QString &n : names)
            put(n, getDictName(t, n.toLower(), field(n)));
    }
    // Uses the same key and code as dict, but resolves them through getDictNames2.
    void dict2(std::initializer_list<QString> names)
    {
        for (const QString &n : names)
            put(n, getDictNames2(t, n.toLower(), field(n)));
    }
    // getDictNameList gets the lower-cased name as the key and the raw field as the code.
    void list(const QString &name) { put(name, getDictNameList(t, name.toLower(), field(name))); }
    // The field text goes through padded with the given byte count before it is written.
    void paddedFrom(const QString &bookmark, const QString &fieldName, int bytes)
    {
        put(bookmark, padded(field(fieldName), bytes));
    }

    // The subject's name; without the subject table the code itself.
    void subject(std::initializer_list<QString> names)
    {
        for (const QString &n : names) {
            const QString code = field(n);
            const auto name = t.subject(code);
            put(n, name ? *name : code);
        }
    }
    // The class number when the library table knows it; without the table
    // the code as stored.
    void library(std::initializer_list<QString> names)
    {
        for (const QString &n : names) {
            const QString code = field(n);
            const auto name = t.libraryClass(code);
            // There are three cases. When the table gives no answer, the code is written. An empty
            // name writes nothing. Any other name still writes the code, not the name.
            put(n, !name ? code : (name->isEmpty() ? QString() : code));
        }
    }
    // Both read fixed fields, ITEM_64 and ITEM_63, whatever bookmark they write to; the province
    // and ministry texts come from the tables.
    void province(const QString &bookmark) { put(bookmark, t.province(field(QStringLiteral("ITEM_64")))); }
    void ministry(const QString &bookmark) { put(bookmark, t.ministry(field(QStringLiteral("ITEM_63")))); }
    void period(const QString &first, const QString &second)
    {
        // splitDateRange's two parts go to the two bookmarks, in order.
        const auto p = splitDateRange(field(QStringLiteral("ITEM_8")));
        put(first, p.first);
        put(second, p.second);
    }
    void keywords()
    {
        // splitSemicolon3's first three parts go to the fixed bookmarks item_14_1 to item_14_3.
        const auto k = splitSemicolon3(field(QStringLiteral("ITEM_14")));
        put(QStringLiteral("item_14_1"), k[0]);
        put(QStringLiteral("item_14_2"), k[1]);
        put(QStringLiteral("item_14_3"), k[2]);
    }
    void dateParts(const QString &name)
    {
        // Bookmark names come from the lower-cased field name: "ITEM_34" gives item_34_y,
        // item_34_m and item_34_d for splitDate's three parts.
        const auto d = splitDate(field(name));
        const QString base = name.toLower();
        put(base + QStringLiteral("_y"), d[0]);
        put(base + QStringLiteral("_m"), d[1]);
        put(base + QStringLiteral("_d"), d[2]);
    }

    // The sources of the project; the national plan's kind goes in brackets
    // after "国家科技计划".  When the record names a kind but no national
    // plan among its sources, the sources are written as they are.
    void projectSource(const QString &bookmark)
    {
        // Example: the looked-up sources are "A;" followed by kNationalPlan and then "B;", and the
        // kind's name is K. The text becomes "A;", the plan name, "(K);" and "B;". Only the first
        // occurrence is changed, and an empty ITEM_140 skips the kind lookup altogether.
        const QString s = getDictNames2(t, QStringLiteral("item_126"), field(QStringLiteral("ITEM_126")));
        const QString kind = field(QStringLiteral("ITEM_140"));
        if (kind.isEmpty()) {
            put(bookmark, s);
            return;
        }
        const qsizetype at = s.indexOf(kNationalPlan);
        if (at < 0) {
            put(bookmark, s);
            return;
        }
        const QString kindText = getDictName(t, QStringLiteral("item_140"), kind);
        put(bookmark, s.left(at) + QStringLiteral("国家科技计划(") + kindText + QStringLiteral(");")
                          + s.mid(at + kNationalPlan.size()));
    }
    void attribute(const QString &bookmark)
    {
        // When the ITEM_41_3 sub-code is set, it is looked up under item_41_3 and appended in
        // parentheses to the ITEM_62 name.
        const QString a = getDictName(t, QStringLiteral("item_62"), field(QStringLiteral("ITEM_62")));
        const QString sub = field(QStringLiteral("ITEM_41_3"));
        put(bookmark, sub.isEmpty() ? a : a + u'(' + getDictName(t, QStringLiteral("item_41_3"), sub) + u')');
    }
    void convertedInstitute()
    {
        // Exactly "1" writes the bracketed note. Anything else writes an empty text, which
        // fillDocument inserts as nothing.
        put(QStringLiteral("item_163"), field(QStringLiteral("ITEM_163")) == QLatin1String("1")
                                            ? QStringLiteral("(属于科研机构转制型企业)")
                                            : QString());
    }
    void reasonOfNonUse()
    {
        // The ITEM_160 detail is added in parentheses only when its lookup is not empty.
        const QString reason = getDictNames2(t, QStringLiteral("item_32_1"), field(QStringLiteral("ITEM_32_1")));
        const QString detail = getDictName(t, QStringLiteral("item_160"), field(QStringLiteral("ITEM_160")));
        put(QStringLiteral("item_32_1"), detail.isEmpty() ? reason : reason + u'(' + detail + u')');
    }
    // The evaluation form; the two families keep their codes under keys of
    // their own.
    void appraisalForm()
    {
        // rec.applied() selects item_21 or item_21_l as the table key; the bookmark is item_21
        // either way.
        const QString key = rec.applied() ? QStringLiteral("item_21") : QStringLiteral("item_21_l");
        put(QStringLiteral("item_21"), getDictName(t, key, field(QStringLiteral("ITEM_21"))));
    }
    void secrecyFlag()
    {
        // ITEM_1 values "2", "3" or "4" write "1"; every other value, empty included, writes "0".
        const QString s = field(QStringLiteral("ITEM_1"));
        const bool secret = s == QLatin1String("2") || s == QLatin1String("3") || s == QLatin1String("4");
        put(QStringLiteral("item_1_1"), secret ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // One list: for each row up to the cap, each column's bookmark (prefix
    // and row number) gets the column's text of the row.
    struct Column {
        // Bookmark prefix, to which the 1-based row number is appended.
        QString prefix;
        // Computes a row's text; plainCol and codeCol build these.
        std::function<QString(const WordRow &)> text;
    };
    // Example: three source rows with cap 50 write rows 1 to 3, and sixty rows with cap 8 write
    // rows 1 to 8 and drop the rest. Bookmarks go out row by row, with the columns in the order
    // given, e.g. item_180_1 and then item_181_1.
    void rows(const QList<WordRow> &source, int cap, const std::vector<Column> &columns)
    {
        const int n = int(std::min<qsizetype>(source.size(), cap));
        for (int i = 0; i < n; ++i)
            for (const Column &c : columns)
                put(c.prefix + QString::number(i + 1), c.text(source[i]));
    }

    const WordRow &r;
    const WordRecord &rec;
    const CodeTables &t;
    const BookmarkSink &out;
};

using Column = Writer::Column;

// The lambda captures its own copy of the field name, so the Column stays usable after the
// caller's string is gone.
Column plainCol(const QString &prefix, const QString &field)
{
    return {prefix, [field](const WordRow &row) { return row[field]; }};
}

// table maps the code to text, and trim strips spaces from the code first; only the sex column of
// personRows asks for trimming.
Column codeCol(const QString &prefix, const QString &field, QString (*table)(const QString &), bool trim)
{
    return {prefix, [field, table, trim](const WordRow &row) {
                const QString code = row[field];
                return table(trim ? code.trimmed() : code);
            }};
}

// Compares the trimmed PATENT_ST with status and keeps the patents in record order.
QList<WordRow> patentsOfStatus(const WordRecord &rec, const QString &status)
{
    QList<WordRow> out;
    for (const WordRow &p : rec.patents)
        if (p[QStringLiteral("PATENT_ST")].trimmed() == status)
            out << p;
    return out;
}

// With full, the organisation rows also carry the item_176, item_173 and item_174 columns; the
// certificate passes false.
void organisationRows(Writer &w, int cap, bool full)
{
    std::vector<Column> cols;
    if (full)
        cols.push_back(plainCol(QStringLiteral("item_176_"), QStringLiteral("ITEM_176")));
    cols.push_back(plainCol(QStringLiteral("item_170_"), QStringLiteral("ITEM_170")));
    cols.push_back(plainCol(QStringLiteral("item_171_"), QStringLiteral("ITEM_171")));
    cols.push_back(plainCol(QStringLiteral("item_172_"), QStringLiteral("ITEM_172")));
    if (full) {
        cols.push_back(plainCol(QStringLiteral("item_173_"), QStringLiteral("ITEM_173")));
        cols.push_back(plainCol(QStringLiteral("item_174_"), QStringLiteral("ITEM_174")));
    }
    w.rows(w.rec.organisations, cap, cols);
}

enum class PersonColumns { Registration, Application, Certificate };

// The application form leaves out item_187 and only the registration form adds item_188; the other
// columns are shared.
void personRows(Writer &w, int cap, PersonColumns kind)
{
    std::vector<Column> cols;
    if (kind != PersonColumns::Application)
        cols.push_back(plainCol(QStringLiteral("item_187_"), QStringLiteral("ITEM_187")));
    cols.push_back(plainCol(QStringLiteral("item_180_"), QStringLiteral("ITEM_180")));
    cols.push_back(codeCol(QStringLiteral("item_181_"), QStringLiteral("ITEM_181"), sexText, true));
    cols.push_back(plainCol(QStringLiteral("item_182_"), QStringLiteral("ITEM_182")));
    cols.push_back(codeCol(QStringLiteral("item_183_"), QStringLiteral("ITEM_183"), titleText, false));
    cols.push_back(codeCol(QStringLiteral("item_184_"), QStringLiteral("ITEM_184"), educationText, false));
    if (kind == PersonColumns::Registration)
        cols.push_back(codeCol(QStringLiteral("item_188_"), QStringLiteral("ITEM_188"), abroadText, false));
    cols.push_back(plainCol(QStringLiteral("item_185_"), QStringLiteral("ITEM_185")));
    cols.push_back(plainCol(QStringLiteral("item_186_"), QStringLiteral("ITEM_186")));
    w.rows(w.rec.persons, cap, cols);
}

// withSex adds the item_193 column between item_192 and item_195.
void committeeRows(Writer &w, int cap, bool withSex)
{
    std::vector<Column> cols;
    cols.push_back(plainCol(QStringLiteral("item_191_"), QStringLiteral("ITEM_191")));
    cols.push_back(plainCol(QStringLiteral("item_192_"), QStringLiteral("ITEM_192")));
    if (withSex)
        cols.push_back(codeCol(QStringLiteral("item_193_"), QStringLiteral("ITEM_193"), sexText, false));
    cols.push_back(plainCol(QStringLiteral("item_195_"), QStringLiteral("ITEM_195")));
    cols.push_back(plainCol(QStringLiteral("item_196_"), QStringLiteral("ITEM_196")));
    cols.push_back(plainCol(QStringLiteral("item_197_"), QStringLiteral("ITEM_197")));
    cols.push_back(codeCol(QStringLiteral("item_198_"), QStringLiteral("ITEM_198"), titleText, false));
    w.rows(w.rec.committee, cap, cols);
}

// The part both registration forms share from the keywords' end to the
// contact persons (the codes of the applied form in between are its own).
void registrationFunding(Writer &w)
{
    w.plain({QStringLiteral("item_127"), QStringLiteral("item_127_1"), QStringLiteral("item_149"),
             QStringLiteral("item_141"), QStringLiteral("item_148"), QStringLiteral("item_142"),
             QStringLiteral("item_142_1"), QStringLiteral("item_142_2"), QStringLiteral("item_142_3"),
             QStringLiteral("item_143"), QStringLiteral("item_144"), QStringLiteral("item_243"),
             QStringLiteral("item_244"), QStringLiteral("item_145")});
    w.appraisalForm();
}

void registrationOrganisation(Writer &w)
{
    w.plain({QStringLiteral("item_9"), QStringLiteral("item_420"), QStringLiteral("item_37"), QStringLiteral("item_38"),
             QStringLiteral("item_39"), QStringLiteral("item_40"), QStringLiteral("item_60"),
             QStringLiteral("TLinkMan"), QStringLiteral("TLinkManTe"), QStringLiteral("TLinkManEm")});
    w.attribute(QStringLiteral("item_62"));
    w.convertedInstitute();
    w.province(QStringLiteral("item_64"));
    w.ministry(QStringLiteral("item_63"));
    w.plain({QStringLiteral("item_41"), QStringLiteral("item_41_2"), QStringLiteral("item_61"),
             QStringLiteral("item_13_1")});
}

// Texts reach the sink in call order, and fillDocument keeps that order when one bookmark receives
// several.
void appliedRegistration(Writer &w)
{
    w.plainFrom(QStringLiteral("item_3_a"), QStringLiteral("ITEM_3"));
    w.plainFrom(QStringLiteral("item_9_a"), QStringLiteral("ITEM_9"));
    w.period(QStringLiteral("item_8_1_a"), QStringLiteral("item_8_2_a"));
    w.plainFrom(QStringLiteral("item_121_a"), QStringLiteral("ITEM_121"));
    w.paddedFrom(QStringLiteral("item_128_a"), QStringLiteral("ITEM_128"), 42);
    w.plainFrom(QStringLiteral("item_120_a"), QStringLiteral("ITEM_120"));
    w.plain({QStringLiteral("item_3")});
    w.keywords();
    w.dict({QStringLiteral("item_123"), QStringLiteral("item_16"), QStringLiteral("item_2"), QStringLiteral("item_33"),
            QStringLiteral("item_201")});
    w.subject({QStringLiteral("item_15"), QStringLiteral("item_15_1")});
    w.library({QStringLiteral("item_12"), QStringLiteral("item_12_1")});
    w.dict2({QStringLiteral("item_124_1"), QStringLiteral("item_51")});
    w.list(QStringLiteral("patent_ty"));
    w.dict2({QStringLiteral("item_125")});
    w.projectSource(QStringLiteral("item_126"));
    w.dict({QStringLiteral("item_125_1")});
    registrationFunding(w);
    w.plain({QStringLiteral("item_130"), QStringLiteral("item_34"), QStringLiteral("item_22")});
    w.dict({QStringLiteral("item_51_1")});
    w.plain({QStringLiteral("item_51_2"), QStringLiteral("item_51_3"), QStringLiteral("item_53"),
             QStringLiteral("item_52")});
    w.dict({QStringLiteral("item_32")});
    w.plain({QStringLiteral("item_45"), QStringLiteral("item_150"), QStringLiteral("item_162"),
             QStringLiteral("item_151_1"), QStringLiteral("item_152_1"), QStringLiteral("item_153"),
             QStringLiteral("item_154")});
    w.dict({QStringLiteral("item_46"), QStringLiteral("item_47")});
    w.dict2({QStringLiteral("item_161")});
    w.reasonOfNonUse();
    registrationOrganisation(w);

    // Patents with status "1" fill the patentl_ bookmarks and those with "2" fill the patent_
    // ones, up to five rows each.
    const std::vector<Column> granted{plainCol(QStringLiteral("patentl_no_"), QStringLiteral("PATENT_NO")),
                                      plainCol(QStringLiteral("patentl_nam_"), QStringLiteral("PATENT_NAM"))};
    w.rows(patentsOfStatus(w.rec, QStringLiteral("1")), 5, granted);
    const std::vector<Column> applied{plainCol(QStringLiteral("patent_no_"), QStringLiteral("PATENT_NO")),
                                      plainCol(QStringLiteral("patent_nam_"), QStringLiteral("PATENT_NAM"))};
    w.rows(patentsOfStatus(w.rec, QStringLiteral("2")), 5, applied);
    organisationRows(w, 8, true);
    personRows(w, 50, PersonColumns::Registration);
    committeeRows(w, 20, true);
}

void basicRegistration(Writer &w)
{
    // The trailing \r becomes a line break after the text once insertRun splits it.
    w.put(QStringLiteral("item_3_a"), w.field(QStringLiteral("ITEM_3")) + u'\r');
    w.plainFrom(QStringLiteral("item_9_a"), QStringLiteral("ITEM_9"));
    w.plainFrom(QStringLiteral("item_121_a"), QStringLiteral("ITEM_121"));
    w.period(QStringLiteral("item_8_1_a"), QStringLiteral("item_8_2_a"));
    w.paddedFrom(QStringLiteral("item_128_a"), QStringLiteral("ITEM_128"), 42);
    w.plain({QStringLiteral("item_3")});
    w.keywords();
    w.dict({QStringLiteral("item_210"), QStringLiteral("item_2"), QStringLiteral("item_201")});
    w.subject({QStringLiteral("item_15"), QStringLiteral("item_15_1")});
    w.library({QStringLiteral("item_12"), QStringLiteral("item_12_1")});
    w.dict2({QStringLiteral("item_200"), QStringLiteral("item_125")});
    w.projectSource(QStringLiteral("item_126"));
    registrationFunding(w);
    w.plain({QStringLiteral("item_130"), QStringLiteral("item_34"), QStringLiteral("item_22")});
    registrationOrganisation(w);

    organisationRows(w, 8, true);
    personRows(w, 50, PersonColumns::Registration);
    committeeRows(w, 20, true);
}

void appraisalApplication(Writer &w)
{
    // ITEM_3 and ITEM_9 are each written twice: padded to 46 into item_3_1 and item_9, and as
    // stored into item_3_2 and item_9_1.
    w.paddedFrom(QStringLiteral("item_3_1"), QStringLiteral("ITEM_3"), 46);
    w.paddedFrom(QStringLiteral("item_9"), QStringLiteral("ITEM_9"), 46);
    w.paddedFrom(QStringLiteral("item_130_1"), QStringLiteral("ITEM_130"), 40);
    w.plainFrom(QStringLiteral("item_3_2"), QStringLiteral("ITEM_3"));
    w.period(QStringLiteral("item_8_1"), QStringLiteral("item_8_2"));
    w.plainFrom(QStringLiteral("item_9_1"), QStringLiteral("ITEM_9"));
    // item_63 and item_64 get the stored codes; item_63_1 and item_64_1 get the ministry and
    // province texts.
    w.plain({QStringLiteral("item_63"), QStringLiteral("item_64")});
    w.province(QStringLiteral("item_64_1"));
    w.ministry(QStringLiteral("item_63_1"));
    w.plain({QStringLiteral("item_62"), QStringLiteral("item_41"), QStringLiteral("item_38"),
             QStringLiteral("item_41_2"), QStringLiteral("item_37"), QStringLiteral("item_126")});
    w.projectSource(QStringLiteral("item_126_2"));
    w.secrecyFlag();
    w.plainFrom(QStringLiteral("item_1_2"), QStringLiteral("ITEM_1"));
    w.plain({QStringLiteral("item_13_1"), QStringLiteral("item_13_3")});

    personRows(w, 15, PersonColumns::Application);
}

void appraisalCertificate(Writer &w)
{
    w.plain({QStringLiteral("item_120"), QStringLiteral("item_121")});
    w.paddedFrom(QStringLiteral("item_3"), QStringLiteral("ITEM_3"), 46);
    w.paddedFrom(QStringLiteral("item_9"), QStringLiteral("ITEM_9"), 46);
    w.appraisalForm();
    w.paddedFrom(QStringLiteral("item_130"), QStringLiteral("ITEM_130"), 46);
    w.dateParts(QStringLiteral("ITEM_34"));
    w.dateParts(QStringLiteral("ITEM_302"));
    w.plain({QStringLiteral("item_13_1"), QStringLiteral("item_13_2"), QStringLiteral("item_13_3"),
             QStringLiteral("item_133"), QStringLiteral("item_303")});
    w.plainFrom(QStringLiteral("item_9_2"), QStringLiteral("ITEM_9"));
    w.plain({QStringLiteral("item_38"), QStringLiteral("item_64"), QStringLiteral("item_37")});
    w.ministry(QStringLiteral("item_63"));
    w.attribute(QStringLiteral("item_62"));

    // Lists here are shorter than in registration: 7 organisations without the extra columns, 15
    // persons, and 15 committee members without the sex column.
    organisationRows(w, 7, false);
    personRows(w, 15, PersonColumns::Certificate);
    committeeRows(w, 15, false);

    // The second block repeats many fields under _1 and _2 bookmarks; the province and ministry
    // texts again come from ITEM_64 and ITEM_63.
    w.plainFrom(QStringLiteral("item_3_1"), QStringLiteral("ITEM_3"));
    w.period(QStringLiteral("item_8_1"), QStringLiteral("item_8_2"));
    w.plainFrom(QStringLiteral("item_9_1"), QStringLiteral("ITEM_9"));
    w.plainFrom(QStringLiteral("item_63_1"), QStringLiteral("ITEM_63"));
    w.plainFrom(QStringLiteral("item_64_1"), QStringLiteral("ITEM_64"));
    w.province(QStringLiteral("item_64_2"));
    w.ministry(QStringLiteral("item_63_2"));
    w.plainFrom(QStringLiteral("item_62_1"), QStringLiteral("ITEM_62"));
    w.plain({QStringLiteral("item_41")});
    w.plainFrom(QStringLiteral("item_38_1"), QStringLiteral("ITEM_38"));
    w.plain({QStringLiteral("item_41_2")});
    w.plainFrom(QStringLiteral("item_37_1"), QStringLiteral("ITEM_37"));
    w.plainFrom(QStringLiteral("item_34_1"), QStringLiteral("ITEM_34"));
    w.plainFrom(QStringLiteral("item_302_1"), QStringLiteral("ITEM_302"));
    w.plainFrom(QStringLiteral("item_130_1"), QStringLiteral("ITEM_130"));
    w.secrecyFlag();
    w.plainFrom(QStringLiteral("item_1_2"), QStringLiteral("ITEM_1"));
    w.plain({QStringLiteral("item_2"), QStringLiteral("item_126")});
    w.projectSource(QStringLiteral("item_126_2"));
    w.plain({QStringLiteral("item_125")});
    // ITEM_32 goes in twice: as stored into item_32_1, and looked up under item_32 into
    // item_32_1_1.
    w.plainFrom(QStringLiteral("item_32_1"), QStringLiteral("ITEM_32"));
    w.put(QStringLiteral("item_32_1_1"),
          getDictName(w.t, QStringLiteral("item_32"), w.field(QStringLiteral("ITEM_32"))));
    w.plain({QStringLiteral("item_33")});
}

} // namespace

// A form value outside the four cases writes nothing.
void writeBookmarks(WordForm form, const WordRecord &rec, const CodeTables &tables, const BookmarkSink &sink)
{
    Writer w(rec, tables, sink);
    switch (form) {
    case WordForm::AppliedRegistration: appliedRegistration(w); break;
    case WordForm::BasicRegistration: basicRegistration(w); break;
    case WordForm::AppraisalApplication: appraisalApplication(w); break;
    case WordForm::AppraisalCertificate: appraisalCertificate(w); break;
    }
}

// Returns an empty name for a value outside the four forms.
QString templateFileName(WordForm form)
{
    switch (form) {
    case WordForm::AppliedRegistration: return QStringLiteral("应用技术登记表.dot");
    case WordForm::BasicRegistration: return QStringLiteral("基础、软科学登记表.dot");
    case WordForm::AppraisalApplication: return QStringLiteral("科学技术成果鉴定申请表.dot");
    case WordForm::AppraisalCertificate: return QStringLiteral("科学技术成果鉴定证书.dot");
    }
    return QString();
}

// rec.applied() alone chooses between the two registration forms.
WordForm registrationForm(const WordRecord &rec)
{
    return rec.applied() ? WordForm::AppliedRegistration : WordForm::BasicRegistration;
}

// Returns an empty list for every form.
QStringList quietBookmarks(WordForm) { return {}; }

// Sixty rows per list and sixty patents of each status exceed every cap used (at most 50), so
// every numbered bookmark is produced. The sink ignores the texts and keeps the first occurrence
// of each name, in write order. CodeTables is default-constructed, and ITEM_CGLB is set to "2" for
// the basic registration form and "1" otherwise before writing.
QStringList allBookmarks(WordForm form)
{
    WordRecord full;
    full.record.set(QStringLiteral("ITEM_CGLB"),
                    form == WordForm::BasicRegistration ? QStringLiteral("2") : QStringLiteral("1"));
    for (int i = 0; i < 60; ++i) {
        full.organisations << WordRow{};
        full.persons << WordRow{};
        full.committee << WordRow{};
        full.patents << WordRow{{QStringLiteral("PATENT_ST"), QStringLiteral("1")}}
                     << WordRow{{QStringLiteral("PATENT_ST"), QStringLiteral("2")}};
    }
    QStringList names;
    writeBookmarks(form, full, CodeTables(), [&names](const QString &b, const QString &) {
        if (!names.contains(b))
            names << b;
    });
    return names;
}

} // namespace word
