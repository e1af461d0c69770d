#include "workbookcheck.h"
#include "xmlparser.h"
#include "zipreader.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

// Collects what the parser hands on: elements with their attributes, and text.
class RecordingHandler : public XmlParser::Handler
{
public:
    bool startElement(const char *name, const char **attributes) override
    {
        events += std::string("<") + name;
        for (; *attributes; attributes += 2)
            events += std::string(" ") + attributes[0] + "=[" + attributes[1] + "]";
        events += ">";
        return true;
    }
    bool endElement(const char *name) override
    {
        events += std::string("</") + name + ">";
        return true;
    }
    bool text(const char *data, size_t size) override
    {
        events.append(data, size);
        return true;
    }

    std::string events;
};

// The program's reading back of its workbook, built from its own source files: the XML
// parser, on documents fed in pieces of every small size, so that every token also
// comes split, and the zip reader on a workbook that the program wrote, whole and damaged,
// and on a zip file of as many entries as one without zip64's end record holds.
class TestVytDbCompareReadBack : public QObject
{
    Q_OBJECT

    // Parses the document in pieces of the given size; whether it is well-formed and complete.
    static bool scan(const QByteArray &document, int piece, XmlParser::Handler *handler, QString &error)
    {
        XmlParser parser(handler);
        bool read = true;
        for (int start = 0; read && start < document.size(); start += piece)
            read = parser.read(document.constData() + start, static_cast<size_t>(std::min(piece, document.size() - start)));
        const bool whole = read && parser.finish();
        error = QString::fromStdString(parser.error());
        return whole;
    }

    static QByteArray file(const QString &path)
    {
        QFile input(path);
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    }

    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QFile output(path);
        return output.open(QIODevice::WriteOnly) && output.write(content) == content.size();
    }

    // Reads every entry of a zip file; false with the first reason when one does not read.
    static bool readAll(const QString &path, int &entries, QString &error)
    {
        ZipReader archive(QFile::encodeName(path).toStdString());
        std::string reason;
        bool read = archive.open(reason);
        entries = read ? static_cast<int>(archive.entries().size()) : 0;
        for (size_t i = 0; read && i < archive.entries().size(); ++i)
            read = archive.read(archive.entries()[i], [](const char *, size_t) { return true; }, reason);
        error = QString::fromStdString(reason);
        return read;
    }

    QTemporaryDir m_dir;
    QByteArray m_workbook;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A workbook of the program's, over two empty databases: its summary and its parts.
        for (const char *name : {"a.db", "b.db"})
            QVERIFY(writeFile(m_dir.filePath(QString::fromLatin1(name)), QByteArray()));
        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), {"-d", m_dir.filePath("a.db"), "-c", m_dir.filePath("b.db"), "-o",
                                                     m_dir.filePath("report.xlsx")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        m_workbook = file(m_dir.filePath("report.xlsx"));
        QVERIFY(m_workbook.startsWith("PK"));
    }

    void xmlDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("wellFormed");
        const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
        QTest::newRow("declaration, root, empty elements") << declaration + "<a><b/><c x='1'/></a>" << true;
        QTest::newRow("'>' and the other quote in a value") << QByteArray("<a x=\"1 > 0 'y'\" y='\"'>t</a>") << true;
        QTest::newRow("references") << QByteArray("<a x=\"&lt;&#x41;&#66;\">&amp;&apos;&quot;&gt;&#233;</a>") << true;
        QTest::newRow("comment, instruction, CDATA") << QByteArray("<!-- c --><a><?pi data?><![CDATA[<&>]]></a><!--e-->")
                                                     << true;
        QTest::newRow("UTF-8 text and names") << QByteArray("<\xc3\xa4 n=\"\xf0\x9f\x98\x80\">\xe2\x82\xac</\xc3\xa4>\n") << true;
        QTest::newRow("white space around the root") << QByteArray("\n <a>\n</a >\r\n") << true;

        QTest::newRow("cut in the text") << declaration + "<a><t>text" << false;
        QTest::newRow("cut in a tag") << QByteArray("<a><t x=\"1\"></t></a") << false;
        QTest::newRow("cut in a reference") << QByteArray("<a>&am") << false;
        QTest::newRow("cut in a UTF-8 sequence") << QByteArray("<a>\xe2\x82") << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("end tag of another element") << QByteArray("<a><t>x</a></t>") << false;
        QTest::newRow("text after the root") << QByteArray("<a/>x") << false;
        QTest::newRow("a second root") << QByteArray("<a/><b/>") << false;
        QTest::newRow("declaration not at the start") << QByteArray(" <?xml version=\"1.0\"?><a/>") << false;
        QTest::newRow("reference not defined") << QByteArray("<a>&nbsp;</a>") << false;
        QTest::newRow("'&' alone") << QByteArray("<a>a & b</a>") << false;
        QTest::newRow("'<' in a value") << QByteArray("<a x=\"<\"/>") << false;
        QTest::newRow("attribute twice") << QByteArray("<a x=\"1\" x=\"2\"/>") << false;
        QTest::newRow("attribute without quotes") << QByteArray("<a x=1/>") << false;
        QTest::newRow("attributes run together") << QByteArray("<a x=\"1\"y=\"2\"/>") << false;
        QTest::newRow("invalid UTF-8") << QByteArray("<a>\xc3\x28</a>") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("<a>\xc0\xaf</a>") << false;
        QTest::newRow("a control character") << QByteArray("<a>\x01</a>", 9) << false;
        QTest::newRow("a NUL") << QByteArray("<a>\0</a>", 8) << false;
        QTest::newRow("a character reference XML does not allow") << QByteArray("<a>&#1;</a>") << false;
        QTest::newRow("document type") << QByteArray("<!DOCTYPE a><a/>") << false;
        QTest::newRow("\"--\" in a comment") << QByteArray("<a><!-- a -- b --></a>") << false;
    }
    void xmlDocuments()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, wellFormed);
        for (int piece = 1; piece <= 8; ++piece) {
            QString error;
            QVERIFY2(scan(document, piece, nullptr, error) == wellFormed,
                     qPrintable(QStringLiteral("in pieces of %1: %2").arg(piece).arg(error)));
            QCOMPARE(error.isEmpty(), wellFormed);
        }
    }

    // Names, values and text as they read, references resolved, whatever the pieces.
    void xmlContentHandedOn()
    {
        const QByteArray document = "<?xml version=\"1.0\"?><sst n=\"2\"><si><t xml:space=\"preserve\"> a&amp;b &lt;&#x20AC;"
                                    "</t></si><si q='x&quot;y'/></sst>";
        const std::string expected = "<sst n=[2]><si><t xml:space=[preserve]> a&b <\xe2\x82\xac</t></si><si q=[x\"y]></si></sst>";
        for (int piece = 1; piece <= 8; ++piece) {
            RecordingHandler handler;
            QString error;
            QVERIFY2(scan(document, piece, &handler, error), qPrintable(error));
            QCOMPARE(handler.events, expected);
        }
    }

    void zipReadsWhole()
    {
        int entries = 0;
        QString error;
        QVERIFY2(readAll(m_dir.filePath("report.xlsx"), entries, error), qPrintable(error));
        QProcess unzip;
        unzip.start(QStringLiteral(PELKO_UNZIP), {"-Z1", m_dir.filePath("report.xlsx")});
        QVERIFY(unzip.waitForFinished(30000));
        QCOMPARE(entries, unzip.readAllStandardOutput().count('\n'));
    }

    // A workbook damaged as a disk could leave it: cut short at its end or anywhere before,
    // or with a byte changed in an entry's data.
    void zipDamaged_data()
    {
        QTest::addColumn<int>("cutAt");  // the size it is cut to, or -1
        QTest::addColumn<int>("flipAt"); // a byte changed, or -1
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut by one byte") << m_workbook.size() - 1 << -1 << "no end record";
        QTest::newRow("cut in its directory") << m_workbook.size() - 100 << -1 << "no end record";
        QTest::newRow("cut in half") << m_workbook.size() / 2 << -1 << "no end record";
        // The first entry's data starts after its local header, its name and its extra field.
        const auto field = [this](int offset) { return static_cast<unsigned char>(m_workbook[offset]) | static_cast<unsigned char>(m_workbook[offset + 1]) << 8; };
        QTest::newRow("a byte of the first entry's data") << -1 << 30 + field(26) + field(28) + 20
                                                          << "part '[Content_Types].xml' does not inflate";
        QTest::newRow("the first entry's local header") << -1 << 0 << "part '[Content_Types].xml' is not where";
    }
    void zipDamaged()
    {
        QFETCH(int, cutAt);
        QFETCH(int, flipAt);
        QFETCH(QString, reason);
        QByteArray damaged = m_workbook;
        if (cutAt >= 0)
            damaged.truncate(cutAt);
        if (flipAt >= 0)
            damaged[flipAt] = static_cast<char>(damaged[flipAt] ^ 0x55);
        const QString path = m_dir.filePath(QStringLiteral("damaged.xlsx"));
        QVERIFY(writeFile(path, damaged));
        int entries = 0;
        QString error;
        QVERIFY(!readAll(path, entries, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // The first entry's local header changed in one field against the central directory,
    // as a writer that fills in the local header apart from the directory can leave it;
    // sizes past 4 GiB stand in the local header's zip64 field, behind the mark 0xffffffff.
    void zipLocalHeader_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("bytes"); // written over the workbook from there
        QTest::addColumn<QString>("reason");   // empty: the workbook reads whole
        const auto field16 = [this](int offset) {
            return static_cast<unsigned char>(m_workbook[offset]) | static_cast<unsigned char>(m_workbook[offset + 1]) << 8;
        };
        const auto changed = [this](int offset, int size) {
            QByteArray bytes = m_workbook.mid(offset, size);
            bytes[0] = static_cast<char>(bytes[0] ^ 0x01);
            return bytes;
        };
        const auto little = [](quint64 value, int size) {
            QByteArray bytes;
            for (int i = 0; i < size; ++i)
                bytes += static_cast<char>((value >> (8 * i)) & 0xff);
            return bytes;
        };
        const QString disagrees = QStringLiteral("part '[Content_Types].xml' is not where the directory says");
        QTest::newRow("flags") << 6 << changed(6, 2) << disagrees;
        QTest::newRow("method stored") << 8 << little(0, 2) << disagrees;
        QTest::newRow("checksum") << 14 << changed(14, 4) << disagrees;
        QTest::newRow("packed size") << 18 << changed(18, 4) << disagrees;
        QTest::newRow("size") << 22 << changed(22, 4) << disagrees;
        QTest::newRow("sizes 0") << 18 << little(0, 8) << disagrees;
        QTest::newRow("name") << 30 << QByteArray("[Content_Typez]") << disagrees;

        // The program's parts are zip64 entries: their local header has the field.
        const int extra = 30 + field16(26);
        QCOMPARE(field16(28), 20);
        QCOMPARE(field16(extra), 1);
        const quint64 packed = field16(18) | static_cast<quint64>(field16(20)) << 16;
        const quint64 size = field16(22) | static_cast<quint64>(field16(24)) << 16;
        const QByteArray marks = little(0xffffffff, 4) + little(0xffffffff, 4);
        QTest::newRow("both sizes in the zip64 field") << 18 << marks + m_workbook.mid(26, extra + 4 - 26) + little(size, 8) + little(packed, 8) << QString();
        QTest::newRow("a wrong size in the zip64 field") << 18 << marks + m_workbook.mid(26, extra + 4 - 26) + little(size + 1, 8) + little(packed, 8) << disagrees;
        QTest::newRow("sizes swapped in the zip64 field") << 18 << marks + m_workbook.mid(26, extra + 4 - 26) + little(packed, 8) + little(size, 8) << disagrees;
        QTest::newRow("no room in the zip64 field") << 18 << marks + m_workbook.mid(26, extra + 2 - 26) + little(8, 2) + little(size, 8) + little(packed, 8) << disagrees;
    }
    void zipLocalHeader()
    {
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QByteArray patched = m_workbook;
        patched.replace(at, bytes.size(), bytes);
        QCOMPARE(patched.size(), m_workbook.size());
        const QString path = m_dir.filePath(QStringLiteral("patched.xlsx"));
        QVERIFY(writeFile(path, patched));
        int entries = 0;
        QString error;
        QCOMPARE(readAll(path, entries, error), reason.isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // A zip file of exactly 65,535 entries, as minizip writes it: with that count in its end
    // record and no zip64 end record, which it writes only for more.
    void zipOfMostEntriesWithoutZip64()
    {
        const int count = 65535;
        const QString path = m_dir.filePath(QStringLiteral("many.zip"));
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        QVERIFY(zip);
        bool written = true;
        for (int i = 0; written && i < count; ++i) {
            const QByteArray name = "part" + QByteArray::number(i) + ".txt";
            const QByteArray content = "entry " + QByteArray::number(i);
            written = zipOpenNewFileInZip64(zip, name.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0 /* stored */,
                                            Z_DEFAULT_COMPRESSION, 0) == ZIP_OK
                && zipWriteInFileInZip(zip, content.constData(), static_cast<unsigned>(content.size())) == ZIP_OK
                && zipCloseFileInZip(zip) == ZIP_OK;
        }
        QVERIFY(zipClose(zip, nullptr) == ZIP_OK && written);
        // A sound zip file, its count in the end record, with no zip64 end record before it.
        QProcess unzip;
        unzip.start(QStringLiteral(PELKO_UNZIP), {"-tq", path});
        QVERIFY(unzip.waitForFinished(120000));
        QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardOutput().constData());
        const QByteArray zipped = file(path);
        const int end = zipped.size() - 22;
        QCOMPARE(zipped.mid(end, 4), QByteArray("PK\x05\x06"));
        QCOMPARE(zipped.mid(end + 8, 4), QByteArray("\xff\xff\xff\xff"));
        QVERIFY(zipped.mid(end - 20, 4) != QByteArray("PK\x06\x07"));

        int entries = 0;
        QString error;
        QVERIFY2(readAll(path, entries, error), qPrintable(error));
        QCOMPARE(entries, count);
    }

    // A part of more than 4 GiB, its sizes in zip64 fields in the local header and the
    // directory, as the program writes its parts: it reads whole, to its size.
    void zipPartOver4GiB()
    {
        const QString path = m_dir.filePath(QStringLiteral("large.zip"));
        const QByteArray block(1 << 20, 'x');
        const quint64 blocks = 4200;
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        QVERIFY(zip);
        bool written = zipOpenNewFileInZip64(zip, "large.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1)
            == ZIP_OK;
        for (quint64 i = 0; written && i < blocks; ++i)
            written = zipWriteInFileInZip(zip, block.constData(), static_cast<unsigned>(block.size())) == ZIP_OK;
        QVERIFY(written && zipCloseFileInZip(zip) == ZIP_OK);
        QVERIFY(zipClose(zip, nullptr) == ZIP_OK);

        ZipReader archive(QFile::encodeName(path).toStdString());
        std::string error;
        QVERIFY2(archive.open(error), error.c_str());
        QCOMPARE(archive.entries().size(), size_t(1));
        QCOMPARE(archive.entries().front().size, blocks * static_cast<quint64>(block.size()));
        quint64 size = 0;
        bool same = true;
        QVERIFY2(archive.read(archive.entries().front(),
                              [&](const char *data, size_t piece) {
                                  same = same && std::all_of(data, data + piece, [](char c) { return c == 'x'; });
                                  size += piece;
                                  return true;
                              },
                              error),
                 error.c_str());
        QVERIFY(same);
        QCOMPARE(size, blocks * static_cast<quint64>(block.size()));
    }

    // What makes the workbook not whole, told apart for the message: a fault of the zip file
    // itself, which a full temporary folder does not make, or one in what its parts hold.
    void workbookFaultKinds_data()
    {
        QTest::addColumn<int>("at"); // a byte changed, or -1
        QTest::addColumn<int>("cutAt"); // the size it is cut to, or -1
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("zipFault");
        QTest::newRow("a sheet more than made") << -1 << -1 << "a sheet that was not made" << false;
        QTest::newRow("local header") << 6 << -1 << "is not where the directory says" << true;
        QTest::newRow("cut short") << -1 << m_workbook.size() - 1 << "no end record" << true;
    }
    void workbookFaultKinds()
    {
        QFETCH(int, at);
        QFETCH(int, cutAt);
        QFETCH(QString, reason);
        QFETCH(bool, zipFault);
        QByteArray damaged = m_workbook;
        if (at >= 0)
            damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        if (cutAt >= 0)
            damaged.truncate(cutAt);
        const QString path = m_dir.filePath(QStringLiteral("fault.xlsx"));
        QVERIFY(writeFile(path, damaged));
        // No sheet was made: the workbook's summary is one too many.
        WorkbookCheck check(QFile::encodeName(path).toStdString(), {});
        std::string error;
        QVERIFY(!check.run(error));
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
        QCOMPARE(check.zipFault(), zipFault);
    }

    // A workbook whose summary links to a place given as libxlsxwriter takes it: the check
    // reads each link's place and fails the workbook whose link leads to no sheet of it.
    void workbookLinks_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("reason");
        const QString noSheet = QStringLiteral("part 'xl/worksheets/sheet1.xml': the link in cell H2 leads to '%1', "
                                               "which is no sheet of the workbook");
        QTest::newRow("cut at a #") << QByteArray("internal:'a#b'!A1") << noSheet.arg("'a");
        QTest::newRow("a sheet that is not there") << QByteArray("internal:'b#a'!A1") << noSheet.arg("'b");
        QTest::newRow("another name") << QByteArray("internal:'x'!A1") << noSheet.arg("'x'!A1");
        QTest::newRow("a blank, quoted") << QByteArray("internal:'x y'!A1") << "holds 2 cells and links of 0";
        QTest::newRow("not quoted") << QByteArray("internal:Summary!A1") << "holds 2 cells and links of 0";
    }
    void workbookLinks()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, reason);
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("links.xlsx")));
        lxw_workbook_options options{};
        options.use_zip64 = LXW_TRUE;
        lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
        QVERIFY(workbook);
        lxw_worksheet *summary = workbook_add_worksheet(workbook, "Summary");
        QVERIFY(workbook_add_worksheet(workbook, "a#b") && workbook_add_worksheet(workbook, "x y"));
        QCOMPARE(worksheet_write_url_opt(summary, 1, 7, address.constData(), nullptr, "sheet", nullptr), LXW_NO_ERROR);
        QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);

        // The cells are not the ones made, so that a link that leads to a sheet fails there.
        WorkbookCheck check(path.toStdString(), {{"Summary", {}}, {"a#b", {}}, {"x y", {}}});
        std::string error;
        QVERIFY(!check.run(error));
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
        QVERIFY(!check.zipFault());
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareReadBack)
#include "tst_vytdbcompare_readback.moc"
