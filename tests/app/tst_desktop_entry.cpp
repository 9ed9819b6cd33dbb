#include "widgets/common/media_files.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QTest>

#include <algorithm>

// What the menu entry promises the desktop: "open with" offers the program for every file the
// window accepts (and for no other), and the files the desktop then passes are opened.
class TestDesktopEntry : public QObject
{
    Q_OBJECT

    // The keys of the entry's [Desktop Entry] group.
    static QHash<QString, QString> entryKeys()
    {
        QFile file(QStringLiteral(QUORVEL_DESKTOP_FILE));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QHash<QString, QString> keys;
        bool inGroup = false;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('['))) {
                inGroup = line.trimmed() == QLatin1String("[Desktop Entry]");
                continue;
            }
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
                keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
        return keys;
    }

    static QStringList entryMimeTypes()
    {
        return entryKeys().value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void everyAcceptedExtensionHasAMimeType_data()
    {
        QTest::addColumn<QString>("extension");
        for (const QString &extension : mediafiles::extensions())
            QTest::newRow(qPrintable(extension)) << extension;
    }

    void everyAcceptedExtensionHasAMimeType()
    {
        QFETCH(QString, extension);
        const QStringList listed = entryMimeTypes();
        QVERIFY2(!listed.isEmpty(), "the desktop entry lists no MimeType");
        // Desktops type a file by the shared MIME database, where one extension can belong to
        // several types (.ts: MPEG transport stream and Qt translations); one of them must be
        // listed.
        QStringList known;
        for (const QMimeType &type : QMimeDatabase().mimeTypesForFileName(QStringLiteral("file") + extension))
            known << type.name();
        QVERIFY2(!known.isEmpty(), "the MIME database knows no type for this extension");
        const bool covered = std::any_of(known.cbegin(), known.cend(),
                                         [&listed](const QString &name) { return listed.contains(name); });
        QVERIFY2(covered, qPrintable(QStringLiteral("none of %1 is in the entry's MimeType").arg(known.join(u' '))));
    }

    void everyListedMimeTypeIsAnAcceptedFile_data()
    {
        QTest::addColumn<QString>("mimeType");
        for (const QString &name : entryMimeTypes())
            QTest::newRow(qPrintable(name)) << name;
    }

    void everyListedMimeTypeIsAnAcceptedFile()
    {
        QFETCH(QString, mimeType);
        const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
        QVERIFY2(type.isValid(), "not a type the MIME database knows");
        const QStringList &accepted = mediafiles::extensions();
        const QStringList suffixes = type.suffixes();
        const bool opened = std::any_of(suffixes.cbegin(), suffixes.cend(), [&accepted](const QString &suffix) {
            return accepted.contains(QLatin1Char('.') + suffix);
        });
        QVERIFY2(opened,
                 qPrintable(QStringLiteral("the window accepts none of its extensions (%1)").arg(suffixes.join(u' '))));
    }
};

QTEST_MAIN(TestDesktopEntry)
#include "tst_desktop_entry.moc"
