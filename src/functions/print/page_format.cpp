#include "functions/print/documents.h"

PageFormat PageFormat::a4() {
    constexpr double margin = 56.69291338582677;  // 2 cm
    return PageFormat{595.275590551181, 841.8897637795275, margin, margin, margin, margin};
}

PageFormat PageFormat::letter() {
    constexpr double margin = 72.0;  // 1 in
    return PageFormat{612.0, 792.0, margin, margin, margin, margin};
}

PageFormat PageFormat::landscape() const {
    // The page turned a quarter turn to the left: the top edge becomes the left one and the left
    // edge the bottom one.
    return PageFormat{height, width, marginRight, marginLeft, marginTop, marginBottom};
}
