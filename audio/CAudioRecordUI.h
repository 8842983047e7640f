// The audio visualiser control ("AudioRecord" in layouts): 500 sample values
// drawn as one-pixel black bars every second pixel on white, full height at
// 8192. Values 0..255 start equal to their position, the others at 0.
#pragma once

#include <QLabel>
#include <array>
#include <cstdint>

namespace nx::audio {

class CAudioRecordUI : public QLabel {
    Q_OBJECT
public:
    static constexpr size_t kSamples = 500;
    static constexpr int kFullScale = 8192;

    explicit CAudioRecordUI(QWidget* parent = nullptr);
    const std::array<int32_t, kSamples>& Samples() const { return samples_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<int32_t, kSamples> samples_{};
};

}  // namespace nx::audio
