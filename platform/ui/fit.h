// Controls that show their whole text.  Windows are built with the sizes of
// their design (pixels of a 96-dpi screen and its font); with another font a
// caption may not fit them.  These helpers keep every design size and
// position as the minimum and grow a label, button, check box, option or
// combo box whose text does not fit, moving what stands to its right where
// it would be covered, and growing the parents (up to the window) that
// would cut it.
#pragma once

class QWidget;

namespace ui {

// Name of a widget property: a control that holds it true is never grown
// (a label showing data, not a caption).
inline constexpr const char* kKeepSize = "ui_keepSize";
// Name of the widget property that fitTexts sets on a control it grew: the
// pixels it added to the width.
inline constexpr const char* kGrownBy = "ui_grownBy";

// Width in pixels that a control's own text needs (its caption, or the
// widest item of a combo box) in the control's current style and font,
// margins included; 0 for a control without a text to fit.
int textWidthNeeded(const QWidget* control);

// Grows, once, every visible control of `window` whose text does not fit
// (see above).  Controls never shrink.  Returns how many controls grew.
int fitTexts(QWidget* window);

// fitTexts each time the window is shown and after each switch of the
// module's language (once the new texts are in place).  Stops with the
// window.  Safe to call from a window's constructor.
void keepTextsFitting(QWidget* window);

} // namespace ui
