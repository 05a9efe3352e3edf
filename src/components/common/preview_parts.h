#pragma once
// What the three files of the preview panel share (document_preview.h says which does what).

namespace preview {

constexpr int kPagePadding = 12;  // around and between the pages

// Whether the platform knows at least one printer.
bool printerInstalled();

}  // namespace preview
