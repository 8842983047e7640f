#include "audio/CAudioRecordUI.h"

#include <QPainter>
#include <algorithm>

namespace nx::audio {

CAudioRecordUI::CAudioRecordUI(QWidget* parent) : QLabel(parent) {
    for (size_t i = 0; i < 256; ++i) samples_[i] = int32_t(i);
}

void CAudioRecordUI::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::white);
    const int height = r.height();
    for (size_t i = 0; i < kSamples && int(2 * i) < r.width(); ++i) {
        // In 64 bits: a sample far outside 0..8192 must not overflow.
        const long long v = samples_[i];
        const long long top = r.top() + (height - v * height / kFullScale);
        const int end = r.top() + height;  // the bar reaches the last row
        const int y0 = int(std::clamp<long long>(top, r.top(), end));
        if (y0 < end) p.fillRect(QRect(r.left() + int(2 * i), y0, 1, end - y0), Qt::black);
    }
}

}  // namespace nx::audio
