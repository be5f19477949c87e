/*
 * Reads and writes the memo blocks stored beside a table. openFile takes the next free block and,
 * for dBASE IV, the block size from the header, and records in headerFault any way the header
 * disagrees with the file's length. It then maps the file read-only at its size when opened.
 * view() returns a memo straight from that mapping when the memo lies wholly inside it, and
 * otherwise falls back to readFromFile(); read() and unreadableAt() both build on view(). New
 * blocks are always taken from nextFree. Outside a batch, write() sends them to the file at once
 * and leaves the header for commitBlocks(). In a batch, write() and copyBlocks() gather their
 * blocks into runs that are flushed in 4 MiB pieces, and finishBatch() must follow the last of
 * them. The free functions at the end judge memo text and parse the block numbers stored in table
 * cells.
 */
#include "memofile.h"
#include "error.h"
#include "fileio.h"
#include "gbk.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

// Releases the mapping with the same length it was created with (set at open or by the last
// cutTo), then closes the descriptor.
MemoFile::~MemoFile()
{
    if (map)
        ::munmap(const_cast<char *>(map), size_t(mapSize));
    if (fd >= 0)
        ::close(fd);
}

void MemoFile::openFile(const QString &p, bool readOnly, bool v4)
{
    path = p;
    dbase4 = v4;
    fd = ::open(QFile::encodeName(p).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        throw EngineError(QStringLiteral("无法打开数据表 %2 的备注文件 %1：%3").arg(p, tableName, sysError()));
    char head[24] = {};
    struct stat st {};
    ::fstat(fd, &st);
    // A file shorter than the 24-byte header keeps the defaults, nextFree 1 and 512-byte blocks;
    // the checks below then report the short file.
    if (st.st_size >= 24 && readAllFd(fd, 0, head, 24)) {
        nextFree = le32(head);
        if (dbase4) {
            quint16 bs = le16(head + 20);
            // A dBASE IV block size must be a multiple of 64 and at least 64. Any other value, for
            // example 100, falls back to 512 and is recorded as a header fault.
            blockSize = (bs >= 64 && bs % 64 == 0) ? bs : 512;
            if (blockSize != bs)
                headerFault = QStringLiteral("文件头给出的块大小为 %1").arg(bs);
        }
    }
    // What the header says must fit the file: garbage or a file cut
    // short shows here.  (A header lagging behind the blocks is what a
    // write that died before its header update leaves, and is harmless;
    // the header is written only once the blocks are synced.)
    const quint64 blocksInFile = (quint64(st.st_size) + blockSize - 1) / blockSize;
    // blocksInFile counts a partly filled last block: a 1300-byte file with 512-byte blocks gives
    // (1300 + 511) / 512 = 3. A header naming block 0 or block 5 for it is a fault. The next-free
    // check is skipped once a block-size fault has been recorded.
    if (st.st_size > 0 && st.st_size < 24)
        headerFault = QStringLiteral("文件只有 %1 个字节，比文件头还短").arg(st.st_size);
    else if (st.st_size > 0 && headerFault.isEmpty() && (nextFree == 0 || nextFree > blocksInFile)) {
        headerFault = QStringLiteral("文件头给出的下一个空闲块是 %1，而文件只有 %2 块").arg(nextFree).arg(blocksInFile);
        // Separates a header that points past the end from one that names block 0.
        headerAhead = nextFree > blocksInFile;
    }
    // Never hand out a block that already holds bytes, whatever the header says.
    quint64 used = (quint64(st.st_size) + blockSize - 1) / blockSize;
    // An empty file still counts one block, so block 0, the header, is never handed out. For
    // example, a header saying 2 for a 3-block file moves nextFree up to 3. The value is capped at
    // 0xFFFFFFF0, the limit that write() and copyBlocks() refuse to reach.
    if (used < 1)
        used = 1;
    if (nextFree < used)
        nextFree = quint32(qMin<quint64>(used, 0xFFFFFFF0u));
    if (st.st_size > 0) {
        // Only a non-empty file is mapped. If mmap fails, map stays null and every read goes
        // through readFromFile().
        void *m = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED) {
            map = static_cast<const char *>(m);
            mapSize = quint64(st.st_size);
        }
    }
}

quint64 MemoFile::fileSize() const
{
    struct stat st {};
    ::fstat(fd, &st);
    // When fstat fails, the zero-initialised stat makes this return 0.
    return quint64(st.st_size);
}

QByteArray MemoFile::read(quint32 block) const
{
    QByteArray scratch;
    const QByteArrayView v = view(block, scratch);
    // When view() had to read into scratch, that array is returned as it is; bytes viewed in the
    // mapping are copied, because the mapping stays owned by this object.
    return v.data() == scratch.constData() ? scratch : v.toByteArray();
}

QByteArray MemoFile::readFromFile(quint32 block) const
{
    // Block 0 is the header and never holds a memo. Both it and a block at or past the end of the
    // file give an empty result.
    if (block == 0 || fd < 0)
        return {};
    const quint64 size = fileSize();
    const quint64 start = quint64(block) * blockSize;
    if (start >= size)
        return {};
    if (dbase4) {
        char h[8];
        if (!readAllFd(fd, qint64(start), h, 8))
            return {};
        if (uchar(h[0]) == 0xFF && uchar(h[1]) == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
            // The stored length counts the 8-byte block header, so 20 means 12 bytes of text. It
            // is also cut to what the file still holds: 10 bytes from the end, at most 2 bytes of
            // text are read.
            quint64 len = le32(h + 4);
            len = len >= 8 ? len - 8 : 0;
            len = qMin<quint64>(len, size - start - qMin<quint64>(8, size - start));
            QByteArray out(qsizetype(len), Qt::Uninitialized);
            if (!readAllFd(fd, qint64(start + 8), out.data(), out.size()))
                return {};
            const qsizetype cut = out.indexOf('\x1A');
            if (cut >= 0)
                out.truncate(cut);
            return out;
        }
        // Not a dBASE IV block header: fall back to a terminated text.
    }
    // Reads in 4 KiB pieces up to the first 0x1A. If there is no end mark, everything up to the
    // end of the file is returned; a failed read returns what was gathered so far.
    QByteArray out;
    quint64 pos = start;
    char buf[4096];
    while (pos < size) {
        qsizetype n = qsizetype(qMin<quint64>(sizeof buf, size - pos));
        if (!readAllFd(fd, qint64(pos), buf, n))
            break;
        const char *end = static_cast<const char *>(std::memchr(buf, 0x1A, size_t(n)));
        if (end) {
            out.append(buf, end - buf);
            return out;
        }
        out.append(buf, n);
        pos += quint64(n);
    }
    return out;
}

quint32 MemoFile::write(QByteArrayView text, bool mayHoldEndMark)
{
    // Empty text takes no block and returns 0, which memoBlock() reads as no memo.
    if (text.isEmpty())
        return 0;
    // Together with copyBlocks() flushing pending first, this means at most one of the two
    // gathered runs is waiting at any time.
    if (copyCount)
        writeCopy();
    QByteArray local;
    // In a batch, pending is one run of consecutive blocks beginning at pendingAt, and each memo
    // is appended to its end.
    QByteArray &dest = batch ? pending : local;
    const qsizetype start = dest.size();
    if (dbase4) {
        // The length field counts these 8 header bytes too: a 100-byte text stores 108.
        char head[8] = {char(0xFF), char(0xFF), 0x08, 0x00, 0, 0, 0, 0};
        put32(head + 4, quint32(text.size() + 8));
        dest.append(head, 8);
        dest.append(text);
    } else {
        dest.append(text);
        // 0x1A cannot stand inside a dBASE III memo: it ends the text.
        if (mayHoldEndMark && std::memchr(text.data(), 0x1A, size_t(text.size())))
            for (qsizetype k = start; k < dest.size(); ++k)
                if (dest[k] == '\x1A')
                    dest[k] = ' ';
        dest.append("\x1A\x1A", 2);
    }
    const qsizetype len = dest.size() - start;
    // The memo is rounded up to whole blocks and padded with zeros. A 1000-byte dBASE III text
    // plus its two end marks is 1002 bytes: 2 blocks and 22 zero bytes.
    const quint32 blocks = quint32((quint64(len) + blockSize - 1) / blockSize);
    // Truncating removes only what this call appended, so pending and nextFree stay as they were
    // when the file is full.
    if (quint64(nextFree) + blocks >= 0xFFFFFFF0u) {
        dest.truncate(start);
        throw EngineError(QStringLiteral("备注文件 %1 已满").arg(path));
    }
    dest.append(qsizetype(blocks) * blockSize - len, '\0');
    const quint32 at = nextFree;
    nextFree = at + blocks;
    if (batch) {
        // An empty pending buffer starts a new run at this memo's block.
        if (start == 0)
            pendingAt = at;
        if (pending.size() >= (4 << 20))
            writePending();
        return at;
    }
    // The header is not touched here; headerBehind tells commitBlocks() to sync these blocks and
    // then write it.
    writeAllFd(fd, qint64(quint64(at) * blockSize), local.constData(), local.size(), path);
    headerBehind = true;
    return at;
}

QByteArrayView MemoFile::view(quint32 block, QByteArray &scratch) const
{
    // Computed in 64 bits, so a large block number times the block size cannot wrap.
    const quint64 at = quint64(block) * blockSize;
    if (block && map && at < mapSize) {
        const char *p = map + at;
        const quint64 avail = mapSize - at;
        const bool v4block =
            dbase4 && avail >= 8 && uchar(p[0]) == 0xFF && uchar(p[1]) == 0xFF && p[2] == 0x08 && p[3] == 0x00;
        // A dBASE IV block is served from the mapping only when its stated length fits inside it.
        // Other blocks need an end mark inside the mapping. Anything else, including blocks
        // written after the mapping was made, is read from the file into scratch.
        if (v4block) {
            quint64 len = le32(p + 4);
            len = len >= 8 ? len - 8 : 0;
            if (len <= avail - 8) {
                const void *cut = std::memchr(p + 8, 0x1A, size_t(len));
                return QByteArrayView(p + 8, cut ? static_cast<const char *>(cut) - (p + 8) : qsizetype(len));
            }
        } else if (const void *end = std::memchr(p, 0x1A, size_t(avail))) {
            return QByteArrayView(p, static_cast<const char *>(end) - p);
        }
    }
    scratch = readFromFile(block);
    return scratch;
}

qsizetype MemoFile::unreadableAt(quint32 block, QByteArray &scratch) const
{
    const quint64 at = quint64(block) * blockSize;
    // The fast path covers dBASE III memos in the mapping. It walks the bytes once with the rules
    // of readableMemoLength and stops at the first 0x1A, which means all of the text is readable.
    // For example, 'A', 0xB0, 0x30 returns 1, because 0x30 cannot follow a lead byte.
    if (block && map && at < mapSize && !dbase4) {
        const auto *p = reinterpret_cast<const uchar *>(map + at);
        const qsizetype avail = qsizetype(mapSize - at);
        for (qsizetype i = 0; i < avail; ++i) {
            const uchar c = p[i];
            if (c < 0x80) {
                if (c == 0x1A)
                    return -1;
                if (c == 0)
                    return i;
                continue;
            }
            if (c == 0x80 || c == 0xFF)
                return i;
            if (i + 1 >= avail)
                break; // no end mark in the mapping: as view() reads it
            const uchar d = p[i + 1];
            if (d < 0x40 || d == 0x7F || d == 0xFF)
                return i;
            ++i;
        }
    }
    // This path is used for dBASE IV, for blocks outside the mapping and for a lead byte at the
    // end of the mapping. It judges the text that view() returns.
    const QByteArrayView text = view(block, scratch);
    const qsizetype readable = readableMemoLength(text);
    return readable < text.size() ? readable : -1;
}

quint32 MemoFile::copyBlocks(const MemoFile &from, quint32 fromBlock, quint32 blocks)
{
    Q_ASSERT(batch && from.blockSize == blockSize);
    if (quint64(nextFree) + blocks >= 0xFFFFFFF0u)
        throw EngineError(QStringLiteral("备注文件 %1 已满").arg(path));
    // Pending text is flushed before the copy so the two runs never wait at the same time.
    if (!pending.isEmpty())
        writePending();
    // A copy extends the gathered one only when it comes from the same source and continues it.
    // With copyFrom 10 and copyCount 5, a copy from block 15 is added to the run, while one from
    // block 20 flushes the run and starts a new one. The destination is always nextFree, so it is
    // contiguous too.
    if (copyCount && (copySource != &from || copyFrom + copyCount != fromBlock))
        writeCopy();
    if (!copyCount) {
        copySource = &from;
        copyFrom = fromBlock;
        copyAt = nextFree;
    }
    copyCount += blocks;
    const quint32 at = nextFree;
    nextFree = at + blocks;
    // With 512-byte blocks, the 4 MiB limit is reached at 8192 gathered blocks.
    if (quint64(copyCount) * blockSize >= (4u << 20))
        writeCopy();
    return at;
}

void MemoFile::writeCopy()
{
    const qint64 at = qint64(quint64(copyAt) * blockSize), size = qint64(quint64(copyCount) * blockSize);
    // The count is cleared before the copy is made.
    copyCount = 0;
    copyFileRange(copySource->fd, qint64(quint64(copyFrom) * blockSize), fd, at, size, path);
    startWriteback(false);
}

void MemoFile::startWriteback(bool all)
{
    // Writeback is only started, not waited for. It covers everything from the last point up to
    // the end of the block at nextFree, and without `all` it waits until at least 4 MiB have
    // gathered.
    const qint64 end = qint64(quint64(nextFree) * blockSize);
    if (end > writebackFrom && (all || end - writebackFrom >= (4 << 20))) {
        ::sync_file_range(fd, writebackFrom, end - writebackFrom, SYNC_FILE_RANGE_WRITE);
        writebackFrom = end;
    }
}

void MemoFile::writePending()
{
    if (copyCount)
        writeCopy();
    // Any gathered copy is flushed even when no text is pending.
    if (pending.isEmpty())
        return;
    const qint64 at = qint64(quint64(pendingAt) * blockSize);
    writeAllFd(fd, at, pending.constData(), pending.size(), path);
    pending.truncate(0);
    startWriteback(false);
}

void MemoFile::finishBatch()
{
    // Order matters: all gathered blocks reach the file and their writeback is started before the
    // header names the new end.
    writePending();
    startWriteback(true);
    writeHeader();
    batch = false;
}

void MemoFile::writeHeader()
{
    char head[4];
    // Only the first four bytes, the next free block, are rewritten; the rest of the header is
    // left as it is.
    put32(head, nextFree);
    writeAllFd(fd, 0, head, 4, path);
}

void MemoFile::commitBlocks()
{
    if (!headerBehind)
        return;
    // If the sync fails, the call throws before the header is written and headerBehind stays set,
    // so the next commit tries again.
    if (syncFileData(fd) != 0)
        throw EngineError(QStringLiteral("无法写入 %1：%2").arg(path, sysError()));
    writeHeader();
    headerBehind = false;
}

void MemoFile::cutTo(quint64 length)
{
    const quint64 size = fileSize();
    if (size > length) {
        // The mapping must not reach past the new end.
        if (map)
            ::munmap(const_cast<char *>(map), size_t(mapSize));
        map = nullptr;
        mapSize = 0;
        if (!truncateFd(fd, qint64(length)))
            throw EngineError(QStringLiteral("无法写入 %1：%2").arg(path, sysError()));
        if (length > 0) {
            void *m = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd, 0);
            if (m != MAP_FAILED) {
                map = static_cast<const char *>(m);
                mapSize = length;
            }
        }
    }
    // nextFree becomes the block count of whichever is shorter, the file or `length`, and is at
    // least 1. For example, cutting to 1300 bytes with 512-byte blocks gives 3. The header then
    // matches the file, so the recorded faults are cleared.
    nextFree = quint32(qBound<quint64>(1, (qMin(size, length) + blockSize - 1) / blockSize, 0xFFFFFFF0u));
    writeHeader();
    headerBehind = false;
    headerFault.clear();
    headerAhead = false;
}

qsizetype readableMemoLength(QByteArrayView t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        const uchar c = uchar(t[i]);
        // The first byte that breaks the rules ends the readable part. The rules are: no 0x00,
        // 0x80 or 0xFF; a lead byte from 0x81 to 0xFE needs a second byte from 0x40 to 0xFE other
        // than 0x7F. Bytes below 0x80, including 0x1A, pass. For example, "ab" followed by a lone
        // 0xB0 gives 2.
        if (c == 0 || c == 0x80 || c == 0xFF)
            return i;
        if (c > 0x80) {
            if (i + 1 >= t.size())
                return i;
            const uchar d = uchar(t[i + 1]);
            if (d < 0x40 || d == 0x7F || d == 0xFF)
                return i;
            ++i;
        }
    }
    return t.size();
}

bool repairKeepsMemo(QByteArrayView text)
{
    if (readableMemoLength(text) < text.size() || !gbk::isStrictText(text))
        return false;
    // Empty text and text made only of blanks are not kept, because a byte above 0x20, which
    // includes every double-byte character, must appear.
    bool visible = false;
    for (const char c : text) {
        const uchar u = uchar(c);
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
            return false; // nobody types a control character
        visible = visible || u > 0x20;
    }
    return visible;
}

void MemoFile::createEmpty(const QString &p, bool v4, quint32 nextFreeBlock)
{
    // The header fills block 0 of 512 bytes, so the default nextFreeBlock of 1 is the first block
    // after it.
    QByteArray head(512, '\0');
    put32(head.data(), nextFreeBlock);
    if (v4)
        put16(head.data() + 20, 512);
    else
        head[16] = 0x03;
    QString why;
    if (!writeNewFile(p, head, false, false, &why))
        throw EngineError(QStringLiteral("无法创建备注文件 %1：%2").arg(p, why));
}

// The block number in a memo field; 0 for none or for a damaged pointer.
quint32 memoBlock(const char *cell, int width)
{
    quint64 block = 0;
    // Blanks and NULs are skipped wherever they stand, so "1 2" reads as 12. A value above 32
    // bits, or any other character, gives 0.
    for (int i = 0; i < width; ++i) {
        if (cell[i] >= '0' && cell[i] <= '9') {
            block = block * 10 + quint64(cell[i] - '0');
            if (block > 0xFFFFFFFFu)
                return 0;
        } else if (cell[i] != ' ' && cell[i] != '\0') {
            return 0;
        }
    }
    return quint32(block);
}

// The block number in a memo cell, or -1 when the cell holds something else
// than blanks and digits.
qint64 memoBlockStrict(const char *cell, int width)
{
    qint64 block = 0;
    bool digits = false, trailing = false;
    // Digits must form one group: "  12  " gives 12, "1 2" gives -1, and all blanks give 0.
    for (int i = 0; i < width; ++i) {
        const char c = cell[i];
        if (c >= '0' && c <= '9') {
            if (trailing)
                return -1;
            digits = true;
            block = block * 10 + (c - '0');
            if (block > 0xFFFFFFFFll)
                return -1;
        } else if (c == ' ' || c == '\0') {
            if (digits)
                trailing = true;
        } else {
            return -1;
        }
    }
    return block;
}

} // namespace db
