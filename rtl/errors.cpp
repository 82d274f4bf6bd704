/*
 * Turns an I/O result code into the German message that EInOutError carries as its what() text.
 */
#include "rtl/errors.h"

namespace rtl {

std::string InOutErrorText(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ungültiger Dateiname";
    case 4:
      return "Zu viele Dateien geöffnet";
    case 5:
      return "Dateizugriff verweigert";
    case kReadPastEnd:
      return "Lesen nach Dateiende (EOF)";
    case kDiskWriteShort:
      return "Kapazität der Diskette/Festplatte erschöpft";
    case 106:
      return "Ungültige numerische Eingabe";
    // Other codes stay identifiable by number: 206, for a name cut short, gives "I/O-Fehler 206".
    default:
      return "I/O-Fehler " + std::to_string(code);
  }
}

}  // namespace rtl
