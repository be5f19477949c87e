/*
 * Fills an OOXML template by reading every zip member into memory, editing the main part's XML and
 * the content-type list, and writing all members back out as a new archive. fillDocument chains
 * the helpers in this order: readArchive, mainPartName, turnIntoDocument, collectMarks with
 * anchorOf to pick one insertion point per lower-cased bookmark name, insertRun for each text, and
 * then serialise and writeArchive. Each inserted run becomes the anchor for the next text of that
 * bookmark, so texts land in the order given. filledTexts reads this layout back by comparing how
 * many runs follow each anchor in the template and in the filled document.
 */
#include "output/word/docxfiller.h"

#include "platform/core/syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace word {

namespace {

const char *const kTemplateType = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
const char *const kDocumentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char *const kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// One zip member held wholly in memory; name is the raw member name, which findEntry compares byte
// for byte.
struct Entry {
    QByteArray name;
    QByteArray data;
};

// libzip's reason, in the program's words.
QString zipReason(zip_error_t *e)
{
    // A system error with a non-zero errno is reported with the operating system's text before any
    // libzip code is looked at, and zlib errors come next. Only then does the libzip code choose
    // the message; codes not listed fall to the default, which shows the number.
    if (zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0)
        return platform::systemErrorText(zip_error_code_system(e));
    if (zip_error_system_type(e) == ZIP_ET_ZLIB)
        return QStringLiteral("压缩的内容已损坏");
    switch (zip_error_code_zip(e)) {
    case ZIP_ER_NOZIP: return QStringLiteral("不是本程序能读的Word模板格式");
    case ZIP_ER_INCONS: return QStringLiteral("文件结构前后不一致，文件已损坏");
    case ZIP_ER_CRC: return QStringLiteral("校验和不符，文件已损坏");
    case ZIP_ER_EOF: return QStringLiteral("文件不完整");
    case ZIP_ER_NOENT: return QStringLiteral("文件不存在");
    case ZIP_ER_MEMORY: return QStringLiteral("内存不足");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("使用了不支持的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("文件已加密");
    case ZIP_ER_RDONLY: return QStringLiteral("文件是只读的");
    case ZIP_ER_OPEN: return QStringLiteral("无法打开文件");
    case ZIP_ER_READ: return QStringLiteral("读取出错");
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME: return QStringLiteral("写入出错");
    default: return QStringLiteral("文件格式错误（代码 %1）").arg(zip_error_code_zip(e));
    }
}

// Wraps a bare code, as zip_open reports it, in a zip_error_t so the same mapping applies, and
// finalises the structure before returning.
QString zipReason(int code)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    const QString reason = zipReason(&ze);
    zip_error_fini(&ze);
    return reason;
}

// The first bytes of an OLE compound file: the binary word-processor
// formats (.doc, .dot) are such files.
bool isCompoundFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

// A file that starts with the compound-file signature gets the advice to resave it as .dotx,
// whatever reason libzip gave. Any other failure quotes the path and the reason. isCompoundFile
// opens the file a second time for this check.
QString templateReadError(const QString &path, const QString &reason)
{
    const QString name = QFileInfo(path).fileName();
    if (isCompoundFile(path))
        return QStringLiteral("模板“%1”是旧的二进制Word格式，本程序只能填写“.dotx”格式的Word模板。"
                              "请用文字处理软件打开它，另存为“Word 模板（.dotx）”格式，"
                              "再把文件改名为“%1”，放回数据文件夹 %2。")
            .arg(name, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    return QStringLiteral("模板“%1”无法读出：%2").arg(QDir::toNativeSeparators(path), reason);
}

// Every member of a zip archive in archive order; false with `error` set
// when the file cannot be read as one.
bool readArchive(const QString &path, std::vector<Entry> &out, QString &error)
{
    // On failure zip_open leaves its error in `code` and returns no handle, hence the int overload
    // of zipReason.
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za) {
        error = templateReadError(path, zipReason(code));
        return false;
    }
    // The archive is opened read-only, so the guard discards it rather than closing it on every
    // return path.
    std::unique_ptr<zip_t, void (*)(zip_t *)> guard(za, [](zip_t *z) { zip_discard(z); });
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // A member whose size or name is unknown cannot be copied faithfully, so it fails the
        // whole read.
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_NAME)) {
            error = templateReadError(path, zipReason(zip_get_error(za)));
            return false;
        }
        // The 256 MiB cap is checked before resize, so a member that claims a huge size fails with
        // a message instead of an allocation.
        if (st.size > 256u * 1024 * 1024) {
            error =
                QStringLiteral("模板“%1”中的 %2 过大").arg(QDir::toNativeSeparators(path), QString::fromUtf8(st.name));
            return false;
        }
        Entry e;
        e.name = QByteArray(st.name);
        e.data.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen_index(za, i, 0);
        if (!f) {
            error = templateReadError(path, zipReason(zip_get_error(za)));
            return false;
        }
        // A zero-size member skips zip_fread; got is 0 and matches st.size. A short read,
        // including a failed one that returns -1, fails with the member's name.
        const zip_int64_t got = e.data.isEmpty() ? 0 : zip_fread(f, e.data.data(), st.size);
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            error = QStringLiteral("模板“%1”中的 %2 无法读出")
                        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(st.name));
            return false;
        }
        // Members keep archive order, so writeArchive writes them back in the same sequence.
        out.push_back(std::move(e));
    }
    return true;
}

// Writes every entry into a new archive at path, truncating any existing file. The buffers are
// handed to libzip without copying and without ownership (freep 0), and libzip reads its sources
// when zip_close runs. The entries must therefore stay alive and unchanged until this returns.
bool writeArchive(const QString &path, const std::vector<Entry> &entries, QString &error)
{
    const auto writeError = [&path](const QString &reason) {
        return QStringLiteral("无法写入%1：%2").arg(QDir::toNativeSeparators(path), reason);
    };
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        error = writeError(zipReason(code));
        return false;
    }
    for (const Entry &e : entries) {
        zip_source_t *src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        // ZIP_FL_OVERWRITE lets a later entry with the same name replace an earlier one instead of
        // failing. When zip_file_add fails, the source still belongs to this code and is freed
        // here.
        if (!src || zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            error = writeError(zipReason(zip_get_error(za)));
            // After any failure the handle is discarded and the path removed, so a failed fill
            // leaves no file at documentPath.
            zip_discard(za);
            QFile::remove(path);
            return false;
        }
    }
    // zip_close is where the data is compressed and written. A close that fails leaves the handle
    // open, hence the discard.
    if (zip_close(za) != 0) {
        error = writeError(zipReason(zip_get_error(za)));
        zip_discard(za);
        QFile::remove(path);
        return false;
    }
    return true;
}

// Linear search that returns the first member with exactly that name; the pointer stays valid only
// while the vector is not resized.
Entry *findEntry(std::vector<Entry> &entries, const QByteArray &name)
{
    for (Entry &e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// parse_declaration keeps the XML declaration so serialise writes it back. parse_ws_pcdata_single
// keeps a whitespace-only text that is an element's only child, such as a w:t holding one space,
// which default parsing would drop.
const unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

bool parse(pugi::xml_document &doc, const QByteArray &data)
{
    return doc.load_buffer(data.constData(), size_t(data.size()), kParse, pugi::encoding_utf8);
}

// format_raw adds no indentation or line breaks, so no whitespace is put between the elements of
// the part.
QByteArray serialise(const pugi::xml_document &doc)
{
    std::ostringstream s;
    doc.save(s, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string str = s.str();
    return QByteArray(str.data(), qsizetype(str.size()));
}

// The main part's name, from the package relationships.
QByteArray mainPartName(std::vector<Entry> &entries)
{
    // The target of the officeDocument relationship names the main part. A leading slash is
    // stripped because zip member names have none, so "/word/document.xml" becomes
    // "word/document.xml". Without _rels/.rels, with XML that does not parse, or with no such
    // relationship, the usual path is assumed.
    if (Entry *rels = findEntry(entries, "_rels/.rels")) {
        pugi::xml_document doc;
        if (parse(doc, rels->data))
            for (pugi::xml_node r : doc.child("Relationships").children("Relationship"))
                if (std::string(r.attribute("Type").value()) == kOfficeDocumentRel) {
                    QByteArray target(r.attribute("Target").value());
                    while (target.startsWith('/'))
                        target.remove(0, 1);
                    return target;
                }
    }
    return "word/document.xml";
}

struct Mark {
    pugi::xml_node start, end;
};

// Bookmarks of a part by lower-case name, in document order.
QList<QPair<QString, Mark>> collectMarks(pugi::xml_node root)
{
    // Names are kept as written; callers lower-case them. byId maps each w:id to the index of its
    // latest start, so after a repeated id later ends bind to the newer start. An end only fills a
    // mark that has none yet, so the first matching end wins, and a start with no end keeps a null
    // end.
    QList<QPair<QString, Mark>> marks;
    QHash<QString, qsizetype> byId;
    struct Walker : pugi::xml_tree_walker {
        QList<QPair<QString, Mark>> *marks;
        QHash<QString, qsizetype> *byId;
        bool for_each(pugi::xml_node &n) override
        {
            const char *name = n.name();
            if (std::strcmp(name, "w:bookmarkStart") == 0) {
                byId->insert(QString::fromUtf8(n.attribute("w:id").value()), marks->size());
                marks->append({QString::fromUtf8(n.attribute("w:name").value()), Mark{n, {}}});
            } else if (std::strcmp(name, "w:bookmarkEnd") == 0) {
                const auto it = byId->constFind(QString::fromUtf8(n.attribute("w:id").value()));
                if (it != byId->constEnd() && !(*marks)[*it].second.end)
                    (*marks)[*it].second.end = n;
            }
            return true;
        }
    } walker;
    walker.marks = &marks;
    walker.byId = &byId;
    root.traverse(walker);
    return marks;
}

// Where a text of the bookmark goes: after its end when that sits in a
// paragraph, else after its start.
pugi::xml_node anchorOf(const Mark &m)
{
    // The end is preferred so the text follows the bookmarked content. A bookmark whose end sits
    // outside a paragraph, for example at body or table level, falls back to its start. A null
    // result means this mark cannot take text.
    if (m.end && std::strcmp(m.end.parent().name(), "w:p") == 0)
        return m.end;
    if (m.start && std::strcmp(m.start.parent().name(), "w:p") == 0)
        return m.start;
    return {};
}

void copyRunProperties(pugi::xml_node paragraph, pugi::xml_node run)
{
    // The paragraph mark's run properties (w:pPr/w:rPr) are copied in as the new run's w:rPr, so
    // the text takes the paragraph's formatting. The listed revision children are stripped so the
    // paragraph mark's revision marks are not carried onto the new run.
    pugi::xml_node props = paragraph.child("w:pPr").child("w:rPr");
    if (!props)
        return;
    pugi::xml_node copy = run.append_copy(props);
    for (const char *revision : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
        while (pugi::xml_node r = copy.child(revision))
            copy.remove_child(r);
}

void appendText(pugi::xml_node run, const QString &segment)
{
    // Each tab becomes a w:tab between text pieces, and empty pieces add no w:t: "a\t\tb" gives
    // w:t a, w:tab, w:tab, w:t b. xml:space="preserve" keeps leading and trailing spaces.
    const QStringList pieces = segment.split(u'\t');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            run.append_child("w:tab");
        if (pieces[i].isEmpty())
            continue;
        pugi::xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(pieces[i].toUtf8().constData());
    }
}

// The new run goes right after `after` inside its parent, which anchorOf only ever chooses inside
// a w:p. CR LF, CR and LF each become one w:br between lines, so "a\r\nb" gives text a, a break,
// then text b. The run is returned so the caller can chain the next text after it.
pugi::xml_node insertRun(pugi::xml_node after, const QString &text)
{
    pugi::xml_node paragraph = after.parent();
    pugi::xml_node run = paragraph.insert_child_after("w:r", after);
    copyRunProperties(paragraph, run);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineEnd);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            run.append_child("w:br");
        appendText(run, lines[i]);
    }
    return run;
}

// Only Override entries that carry the template main type are changed, so the package declares its
// main part a document. Returns false only when [Content_Types].xml does not parse.
bool turnIntoDocument(Entry &types)
{
    pugi::xml_document doc;
    if (!parse(doc, types.data))
        return false;
    for (pugi::xml_node o : doc.child("Types").children("Override"))
        if (std::strcmp(o.attribute("ContentType").value(), kTemplateType) == 0)
            o.attribute("ContentType").set_value(kDocumentType);
    types.data = serialise(doc);
    return true;
}

// The text of a run as the filler writes it: breaks as "\r", tabs as "\t".
QString runText(pugi::xml_node run)
{
    QString s;
    for (pugi::xml_node c : run.children()) {
        if (std::strcmp(c.name(), "w:t") == 0)
            s += QString::fromUtf8(c.text().get());
        else if (std::strcmp(c.name(), "w:br") == 0)
            s += u'\r';
        else if (std::strcmp(c.name(), "w:tab") == 0)
            s += u'\t';
    }
    return s;
}

// Counts the w:r siblings directly after the anchor, up to the first node that is not a run, such
// as a bookmarkEnd; filledTexts compares this count between the template and the filled document.
int runsAfter(pugi::xml_node anchor)
{
    int n = 0;
    for (pugi::xml_node s = anchor.next_sibling(); s && std::strcmp(s.name(), "w:r") == 0; s = s.next_sibling())
        ++n;
    return n;
}

// The read error is dropped; callers learn of a failure only from an empty result.
bool loadMainPart(const QString &path, pugi::xml_document &doc)
{
    std::vector<Entry> entries;
    QString error;
    if (!readArchive(path, entries, error))
        return false;
    Entry *main = findEntry(entries, mainPartName(entries));
    return main && parse(doc, main->data);
}

} // namespace

// Filters one UTF-16 unit at a time. A high surrogate is kept only together with a low surrogate
// that follows it. Any lone surrogate, any C0 control other than tab, LF and CR, and U+FFFE and
// U+FFFF are dropped. For example "a\x01b" becomes "ab".
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out += text[i];
                out += text[i + 1];
                ++i;
            }
            continue;
        }
        if (QChar::isLowSurrogate(c))
            continue;
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        out += text[i];
    }
    return out;
}

FillResult fillDocument(const QString &templatePath, const QString &documentPath, const BookmarkTexts &texts)
{
    FillResult result;
    std::vector<Entry> entries;
    if (!readArchive(templatePath, entries, result.error))
        return result;
    // main and types point into entries, which is not resized afterwards, so writing main->data
    // below updates the member that writeArchive stores.
    Entry *main = findEntry(entries, mainPartName(entries));
    Entry *types = findEntry(entries, "[Content_Types].xml");
    pugi::xml_document doc;
    if (!main || !types || !parse(doc, main->data)) {
        result.error = QStringLiteral("模板“%1”不是Word文档").arg(QDir::toNativeSeparators(templatePath));
        return result;
    }
    // The content-type list is changed in memory before any bookmark work, but nothing is written
    // unless every later step succeeds.
    if (!turnIntoDocument(*types)) {
        result.error =
            QStringLiteral("模板“%1”已损坏（内容类型清单不完整）").arg(QDir::toNativeSeparators(templatePath));
        return result;
    }

    // Only the first mark in document order that has an anchor is used for each lower-cased name;
    // later marks of that name get no text.
    QHash<QString, pugi::xml_node> last; // where the next text of a bookmark goes
    for (const auto &m : collectMarks(doc)) {
        const QString key = m.first.toLower();
        if (!last.contains(key))
            if (pugi::xml_node a = anchorOf(m.second))
                last.insert(key, a);
    }
    for (const auto &t : texts) {
        const QString key = t.first.toLower();
        auto it = last.find(key);
        // Missing names are listed once each, as the caller spelled them. The check is
        // case-sensitive, so "Item_3" and "item_3" would both be listed.
        if (it == last.end()) {
            if (!result.missing.contains(t.first))
                result.missing << t.first;
            continue;
        }
        // Text is filtered to what XML can hold. A text that is then empty adds no run and leaves
        // the anchor in place. Otherwise the new run replaces the anchor, which keeps several
        // texts for one bookmark in the order given.
        const QString text = xmlSafe(t.second);
        if (!text.isEmpty())
            *it = insertRun(*it, text);
    }
    main->data = serialise(doc);
    if (!writeArchive(documentPath, entries, result.error))
        return result;
    result.ok = true;
    return result;
}

// Reads the whole archive to return one member; the name is matched exactly, as its UTF-8 bytes.
QByteArray archiveMember(const QString &path, const QString &name)
{
    std::vector<Entry> entries;
    QString error;
    if (!readArchive(path, entries, error))
        return QByteArray();
    const Entry *e = findEntry(entries, name.toUtf8());
    return e ? e->data : QByteArray();
}

// One name per bookmarkStart, as written, duplicates included.
QStringList documentBookmarks(const QString &path)
{
    pugi::xml_document doc;
    QStringList names;
    if (!loadMainPart(path, doc))
        return names;
    for (const auto &m : collectMarks(doc))
        names << m.first;
    return names;
}

// For each bookmark of the filled document that has an anchor, the runs after it beyond those
// after the same-named bookmark in the template are taken as inserted text and read with runText.
// Example: one run follows the anchor in the template and three in the document, so the next two
// runs are read. A name absent from the template counts zero template runs. If either file fails
// to load, the list is empty.
BookmarkTexts filledTexts(const QString &templatePath, const QString &documentPath)
{
    BookmarkTexts out;
    pugi::xml_document before, after;
    if (!loadMainPart(templatePath, before) || !loadMainPart(documentPath, after))
        return out;
    QHash<QString, int> templateRuns;
    for (const auto &m : collectMarks(before))
        if (pugi::xml_node a = anchorOf(m.second))
            templateRuns.insert(m.first.toLower(), runsAfter(a));
    for (const auto &m : collectMarks(after)) {
        pugi::xml_node a = anchorOf(m.second);
        if (!a)
            continue;
        const int added = runsAfter(a) - templateRuns.value(m.first.toLower());
        QString text;
        pugi::xml_node r = a.next_sibling();
        for (int i = 0; i < added; ++i, r = r.next_sibling())
            text += runText(r);
        out.append({m.first, text});
    }
    return out;
}

} // namespace word
