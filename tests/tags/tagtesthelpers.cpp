/*
 * Shared helpers for the tag tests: little- and big-endian byte packing, conversions between Qt
 * strings, byte arrays and TagField records, file reading and writing, and running python3 and
 * ffmpeg to make fixtures and reference results. RequireTools is meant to run first: a missing
 * tool ends the whole process with status 77 instead of failing a test. TagFields built here point
 * into their argument's buffer, so that argument must outlive the field.
 */
#include "tagtesthelpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace TagTest {

QByteArray Le16(quint32 value)
{
    return QByteArray(1, char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

QByteArray Le32(quint32 value)
{
    // Low half first: Le32(0x12345678) gives 78 56 34 12, which Be32 reverses to 12 34 56 78.
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

QByteArray Be32(quint32 value)
{
    QByteArray bytes = Le32(value);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

std::wstring Wide(const QString &text)
{
    return text.toStdWString();
}

QString Text(const TagField &field)
{
    if (!field.data || field.valueType != TagValueText)
        return QString();
    // The length is in bytes at 4 per character, matching TextField; a null or non-text field
    // gives an empty string.
    return QString::fromWCharArray(static_cast<const wchar_t *>(field.data), static_cast<int>(field.length / 4));
}

QByteArray Bytes(const TagField &field)
{
    return QByteArray(static_cast<const char *>(field.data), static_cast<int>(field.length));
}

std::vector<uint8_t> Vector(const QByteArray &bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QByteArray Array(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

TagField TextField(int kind, const std::wstring &text, int slot)
{
    // Points into text's buffer, so text must outlive the field and must not be changed meanwhile.
    return TagField{slot, kind, TagValueText, static_cast<uint32_t>(4 * text.size()), const_cast<wchar_t *>(text.c_str())};
}

TagField BinaryField(int kind, const QByteArray &bytes, int slot)
{
    return TagField{slot, kind, TagValueBinary, static_cast<uint32_t>(bytes.size()), const_cast<char *>(bytes.constData())};
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void RequireTools(const QStringList &tools)
{
    for (const QString &tool : tools) {
        // An absolute path must exist; any other name is looked up on PATH.
        const bool present = tool.startsWith('/') ? QFile::exists(tool) : !QStandardPaths::findExecutable(tool).isEmpty();
        if (!present) {
            std::fprintf(stderr, "skipped: %s is not installed\n", qPrintable(tool));
            std::exit(77);
        }
    }
    // python3 also needs mutagen, checked by importing it.
    if (tools.contains("/usr/bin/python3")) {
        bool ok = false;
        Python("import mutagen", {}, &ok);
        if (!ok) {
            std::fprintf(stderr, "skipped: mutagen is not installed\n");
            std::exit(77);
        }
    }
}

QByteArray Run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    // Waits without a timeout. Stdout is returned even on failure, and stderr goes to the warning.
    const bool finished = process.waitForFinished(-1);
    const bool success = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = success;
    if (!success)
        qWarning().noquote() << program << arguments << process.readAllStandardError();
    return process.readAllStandardOutput();
}

QByteArray Python(const QString &code, const QStringList &arguments, bool *ok)
{
    return Run("/usr/bin/python3", QStringList{"-c", code} + arguments, ok);
}

void MakeFixtures(const QString &folder)
{
    bool ok = false;
    Run("/usr/bin/python3", {QStringLiteral(TAG_FIXTURE_SCRIPT), folder}, &ok);
    QVERIFY2(ok, "the fixture script failed");
}

QByteArray AudioDigest(const QString &path)
{
    // Hashes the decoded first audio stream, so files that differ only in tags give equal digests.
    return Run("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a:0", "-f", "md5", "-"}).trimmed();
}

TagFilePtr OpenTagFile(const QString &path, int *result)
{
    TagFilePtr file(CreateTagFile());
    const int opened = file->OpenPath(Wide(path).c_str());
    if (result)
        *result = opened;
    // The file is returned even when opening failed; callers check result.
    return file;
}

QStringList SaveLeftovers(const QString &folder)
{
    // QDir::Hidden is needed because the names begin with a dot.
    return QDir(folder).entryList({".tagsave-*"}, QDir::Files | QDir::Hidden);
}

} // namespace TagTest
