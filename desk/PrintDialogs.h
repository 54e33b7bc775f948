#pragma once
// The print and print preview dialogs live in a library of their own, libvelmora_desk_print
// beside the module, which the desk loads on the first print or preview (GridPrint.cpp): Qt
// Print Support and the printing system behind it are mapped only then, not at every start. The
// library knows nothing of grids; the desk hands it the page layout, the caption and the painting.
#include <functional>

class QPageLayout;
class QPagedPaintDevice;
class QString;
class QWidget;

namespace desk {

inline constexpr char kPrintLibraryName[] = "velmora_desk_print";

// Paints every page onto the printer (the preview's or the one the user chose). The preview calls
// it from inside its event loop, so there it must not throw.
using TPaintPages = std::function<void(QPagedPaintDevice*)>;

// Both entry points of the library, looked up by the names below: the modal print preview of the
// pages, and the print dialog followed by the print when the user accepts it.
using TPrintDialogFunction = void (*)(const QPageLayout& layout, const QString& caption,
                                      QWidget* parent, const TPaintPages& paint);
inline constexpr char kPrintPreviewSymbol[] = "VelmoraPrintPreview";
inline constexpr char kPrintWithDialogSymbol[] = "VelmoraPrintWithDialog";

} // namespace desk
