#pragma once
// A paint device that hands everything drawn on it to another painter, but draws an image whose
// transform mirrors it (a negative scale, as a PDF's images are drawn in Qt's downward
// coordinates) as the mirrored image under a transform that does not. Qt's Windows print engine
// draws an image under a mirroring scale as though it were not mirrored, so a page drawn by
// poppler on a Windows printer had its images upside down; the lines, fills and text are handed
// on as they come (text as its glyphs' outlines, still vector drawing).

#include <QPaintDevice>
#include <memory>

class QPainter;

namespace print {

class UprightImages : public QPaintDevice {
public:
    // Draws on `target`, which must stay active while this device is painted on; its transform
    // at that moment is the device's origin. Its state is restored when the painting ends.
    explicit UprightImages(QPainter& target);
    ~UprightImages() override;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QPainter& target_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace print
