#include "framefile.h"

#include "mmc.h"

#include <cstdint>

namespace {

// Frames larger than this are not real frame pictures; never allocate for them.
constexpr uint64_t kMaxEncodedFrame = 64ull * 1024 * 1024;

} // namespace

QByteArray ReadFrameFile(const QString &path, int key)
{
    QByteArray bytes;
    const MMC_Handle image = MMC_ImageOpen(path.toUtf8().constData(), 0);
    if (!image)
        return bytes;
    MMC_ImageSetKey(image, key);
    const uint64_t size = MMC_ImageGetEncodedSize(image);
    if (size > 0 && size <= kMaxEncodedFrame) {
        bytes.resize(int(size));
        if (MMC_ImageReadEncoded(image, bytes.data(), size) <= 0)
            bytes.clear();
    }
    MMC_ImageClose(image);
    return bytes;
}
