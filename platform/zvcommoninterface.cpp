/*
 * Gives the program static access to operating-system services that Qt does not offer. Reveal and
 * power requests reach the system only through handlers installed at run time. The handlers are
 * kept in file-wide variables under one mutex and are called after that lock is released. Version
 * queries all read the kernel version through one parser, and the short form is computed once and
 * cached. A property list is rewritten whole, and only when the installed copy lacks its version
 * and the given list parses as a dictionary without comments. Writability is tested by creating
 * and then removing a new file under a free name.
 */
#include "zvcommoninterface.h"

#include "kernelversion.h"
#include "platformlog.h"
#include "qianyutil.h"
#include "qplistparser.h"
#include "qplistwriter.h"
#include "qstorefile.h"
#include "suupdater.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>

// The decoder stores each code point straight into one wchar_t, so a narrower wchar_t would
// truncate characters above U+FFFF.
static_assert(sizeof(wchar_t) == 4, "UTF-32 text is handed over as wchar_t");
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-32 text is handed over in little-endian order");

QString ZvCommonInterface::m_systemVersion;

namespace {

const QString kProductTitle = QStringLiteral("Calvetrin Glintora");
const QString kShortVersionKey = QStringLiteral("CFBundleShortVersionString");
const QString kDefaultVersion = QStringLiteral(GLINTORA_VERSION);
const QString kUpdateHost = QStringLiteral("www.calvetrin.com");
// How many probe names isWritableDir tries (the plain name, then numbers 1 to 99) before it falls
// back to a temporary file.
constexpr int kProbeNames = 100;

// One mutex guards both handlers, so installing a handler and reading it for a call never overlap.
std::mutex g_handlerMutex;
ZvCommonInterface::RevealHandler g_revealHandler;
ZvCommonInterface::PowerHandler g_powerHandler;

void requestPower(ZvCommonInterface::PowerAction action)
{
    // The handler is copied under the lock and called outside it, so a handler that installs
    // another handler does not block on this non-recursive mutex.
    ZvCommonInterface::PowerHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        handler = g_powerHandler;
    }
    if (handler)
        handler(action);
    else
        qCInfo(lcPlatform) << (action == ZvCommonInterface::PowerAction::Sleep ? "sleep" : "shut down")
                           << "requested; no power back end installed, not carried out";
}

bool pathTaken(const QString &path)
{
    // A dangling symbolic link reports "not existing" yet its name is taken.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// False, with the probe's reason in refusal when asked for.
bool refused(const QFile &probe, QString *refusal)
{
    // Always returns false, so callers can write "return refused(...)" or "open() || refused(...)"
    // and still report the reason.
    if (refusal)
        *refusal = probe.errorString();
    return false;
}

bool kernelVersion(KernelVersion &version)
{
    return KernelVersion::parse(QSysInfo::kernelVersion(), version);
}

// The keys the program's property list needs, in the order they are set.
QVector<QPair<QString, PlistNode>> bundleKeys()
{
    // The third argument is empty and all spaces are then removed, so a title with a space yields
    // a one-word identifier component with no trailing space.
    const QString identifier = QStringLiteral("com.%1.%2 %3")
                                   .arg(QStringLiteral("Calvetrin"), kProductTitle, QString())
                                   .remove(QLatin1Char(' '));
    PlistNode transport(QStringLiteral("dict"));
    transport.set(QStringLiteral("NSAllowsArbitraryLoads"), PlistNode::fromBool(true));
    return {
        {QStringLiteral("CFBundleVersion"), PlistNode::fromString(kDefaultVersion + QStringLiteral(".0"))},
        {kShortVersionKey, PlistNode::fromString(kDefaultVersion)},
        {QStringLiteral("SUFeedURL"),
         PlistNode::fromString(QStringLiteral("https://%1/api/product/version?pid=%2&ver=%3")
                                   .arg(kUpdateHost, QStringLiteral("%1"), QStringLiteral("%2")))},
        {QStringLiteral("CFBundleDisplayName"), PlistNode::fromString(kProductTitle)},
        {QStringLiteral("CFBundleIdentifier"), PlistNode::fromString(identifier)},
        {QStringLiteral("SUPublicDSAKeyFile"), PlistNode::fromString(QStringLiteral("DSAKeyFile.pem"))},
        {QStringLiteral("SUEnableSystemProfiling"), PlistNode::fromBool(true)},
        {QStringLiteral("NSAppTransportSecurity"), transport},
    };
}

QByteArray doctypeLine(const QByteArray &bytes)
{
    // Returns the declaration from "<!DOCTYPE" up to the first '>' inclusive. For example, a start
    // of 10 and an end of 50 give mid(10, 41). The result is empty when the declaration is absent
    // or unclosed, and the writer then gets no doctype.
    const int start = bytes.indexOf("<!DOCTYPE");
    if (start < 0)
        return QByteArray();
    const int end = bytes.indexOf('>', start);
    return end < 0 ? QByteArray() : bytes.mid(start, end - start + 1);
}

// Strict UTF-8: rejects truncated sequences, overlong forms, surrogates, values above
// U+10FFFF and stray continuation bytes.
std::optional<std::wstring> decodeUtf8(const unsigned char *p)
{
    std::wstring out;
    while (*p) {
        const unsigned lead = *p++;
        // The lead byte decides how many continuation bytes follow, which payload bits it
        // contributes and the smallest value that length may encode. For example, C3 A9 gives
        // extra 1 and code 0x03, and then (0x03 << 6) | 0x29 = 0xE9.
        int extra = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero fails this test too, so a truncated sequence is rejected here
            // and the loop never reads past the end.
            if ((*p & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (*p & 0x3F);
        }
        // For example, C0 80 decodes to 0, which is below the minimum of 0x80, so this overlong
        // form of NUL is refused.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        out.push_back(static_cast<wchar_t>(code));
    }
    return out;
}

} // namespace

void ZvCommonInterface::showFileInFolder(std::string path)
{
    QString text = QString::fromUtf8(path.data(), int(path.size()));
    // Slashes are collapsed first. Backslashes are then converted only if the collapsed path is
    // missing, so a real name containing a backslash is still found.
    text.replace(QLatin1String("//"), QLatin1String("/"));
    if (!pathTaken(text))
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!pathTaken(text)) {
        qCInfo(lcPlatform) << "not revealed, the path does not exist:" << text;
        return;
    }

    RevealHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        handler = g_revealHandler;
    }
    if (handler)
        handler(text);
    else
        qCInfo(lcPlatform) << "reveal" << text;
}

void ZvCommonInterface::setRevealHandler(RevealHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_revealHandler = std::move(handler);
}

void ZvCommonInterface::sleepComputer()
{
    requestPower(PowerAction::Sleep);
}

void ZvCommonInterface::shutdownComputer()
{
    requestPower(PowerAction::ShutDown);
}

void ZvCommonInterface::setPowerHandler(PowerHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_powerHandler = std::move(handler);
}

void ZvCommonInterface::checkForUpdate()
{
    SUUpdater::sharedUpdater()->checkForUpdates(nullptr);
}

void ZvCommonInterface::setAutoCheckUpdate(bool on)
{
    SUUpdater::sharedUpdater()->setAutomaticallyChecksForUpdates(on);
}

QString ZvCommonInterface::SystemVersionInfo()
{
    KernelVersion version;
    // Any failure to parse the kernel version gives this fixed text rather than partial numbers.
    if (!kernelVersion(version))
        return QStringLiteral("Unkown");
    QString text = QStringLiteral("Linux %1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
    const QString product = QSysInfo::prettyProductName();
    // The distribution's name is appended only when Qt knows it. Qt reports "Unknown" otherwise,
    // and that word is left out.
    if (!product.isEmpty() && product != QLatin1String("Unknown"))
        text += QStringLiteral(", ") + product;
    return text;
}

void ZvCommonInterface::SystemVersionInfoValue(unsigned int &major, unsigned int &minor, unsigned int &patch)
{
    KernelVersion version;
    if (!kernelVersion(version))
        return;
    major = version.major;
    minor = version.minor;
    patch = version.patch;
}

QString ZvCommonInterface::getSystemVersion()
{
    static std::once_flag filled;
    // Computed on the first call only. Concurrent first callers wait for that one computation, and
    // every later call returns the cached string.
    std::call_once(filled, [] {
        KernelVersion version;
        kernelVersion(version);
        m_systemVersion = QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
    });
    return m_systemVersion;
}

QString ZvCommonInterface::getAppInfoFile()
{
    return QIAnyUtil::getApplicationDirPath() + QStringLiteral("Info.plist");
}

bool ZvCommonInterface::isNeedInitInfoFile()
{
    return !QPlistParser::read(getAppInfoFile()).toMap().contains(kShortVersionKey);
}

void ZvCommonInterface::InitInfoToFile(std::string path)
{
    // The decision rests on the installed list beside the application, not on the file at path.
    if (!isNeedInitInfoFile())
        return;
    const QString file = QString::fromUtf8(path.data(), int(path.size()));
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        qCInfo(lcPlatform) << "no property list to fill at" << file;
        return;
    }
    const QByteArray bytes = source.readAll();
    source.close();
    // Comments would be lost on writing: leave such a list alone.
    std::optional<PlistNode> root = QPlistParser::parseDocument(bytes);
    // The whole file is read first, so the comment check and the doctype both come from the same
    // bytes that were parsed.
    if (!root || !root->isDict() || bytes.contains("<!--")) {
        qCWarning(lcPlatform) << "property list left unchanged, it cannot be rewritten faithfully:" << file;
        return;
    }
    for (const auto &entry : bundleKeys())
        root->set(entry.first, entry.second);

    QString error;
    // The list is written back with the original doctype line. A failed write is only logged, and
    // the caller is not told.
    if (!QStoreFile::replaceWhole(file, QPlistWriter::write(*root, doctypeLine(bytes)), &error))
        qCWarning(lcPlatform) << "cannot write the property list" << file << ":" << error;
}

QString ZvCommonInterface::getAppVersion()
{
    const QVariant version = QPlistParser::read(getAppInfoFile()).toMap().value(kShortVersionKey);
    // A missing key or a non-string value falls back to the version compiled into the program.
    return version.type() == QVariant::String ? version.toString() : kDefaultVersion;
}

bool ZvCommonInterface::isWritableDir(QString folder, QString *refusal)
{
    qCDebug(lcPlatform) << "probing folder for writing:" << folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    for (int n = 0; n < kProbeNames; ++n) {
        const QString candidate = n == 0 ? QStringLiteral("%1%2.txt").arg(folder, kProductTitle)
                                         : QStringLiteral("%1%2%3.txt").arg(folder, kProductTitle).arg(n);
        if (pathTaken(candidate))
            continue;
        QFile probe(candidate);
        // NewOnly refuses a name that already exists, so an existing file is never opened and the
        // probe removes only a file it created itself.
        if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            probe.close();
            probe.remove();
            return true;
        }
        // Taken between the test and the create: try the next name.
        if (!pathTaken(candidate))
            return refused(probe, refusal);
    }
    QTemporaryFile probe(folder + kProductTitle + QStringLiteral("XXXXXX.txt"));
    // After 100 taken names, a file with a random suffix is tried. QTemporaryFile deletes it when
    // the probe goes out of scope.
    return probe.open() || refused(probe, refusal);
}

void ZvCommonInterface::Sleep(long long microseconds)
{
    if (microseconds <= 0)
        return;
    // The cap of UINT32_MAX microseconds is about 71.6 minutes.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min<long long>(microseconds, UINT32_MAX)));
}

std::optional<std::wstring> ZvCommonInterface::ConvertCharToUtft32(const char *text)
{
    if (!text)
        return std::nullopt;
    return decodeUtf8(reinterpret_cast<const unsigned char *>(text));
}

QString ZvCommonInterface::charToQString(std::string &text)
{
    // The byte length is passed, so embedded zero bytes are kept rather than ending the text.
    return QString::fromUtf8(text.data(), int(text.size()));
}
