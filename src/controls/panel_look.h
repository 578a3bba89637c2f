// The look that the installer's message and agreement dialogs share: a light-orange 4-pixel
// frame around a light-grey panel, a red bold title and a read-only rich edit body in a thin
// font on the panel's grey.
//
// The dialog creates the brushes and fonts during its initialisation and releases them with
// itself. User-interface thread only.
#pragma once

#include <windows.h>

#include "framework/handle.h"

class PanelLook {
 public:
  static constexpr COLORREF kFrameColour = RGB(254, 202, 103);
  static constexpr COLORREF kPanelColour = RGB(238, 238, 238);
  static constexpr COLORREF kTitleColour = RGB(255, 0, 0);

  void CreateBrushes();
  void CreateFonts();

  // Paragraphs of the body start 400 twips in on their first line only; lines stand exactly
  // 300 twips apart. Applies to the control's current selection.
  static void SetBodyParagraphFormat(HWND body);
  // The body font and the panel's grey behind the text.
  void StyleBody(HWND body) const;
  // Gives the title control the title font. A static control draws in the font it was given,
  // whatever its parent selects while answering the colour query.
  void StyleTitle(HWND title) const;

  // WM_PAINT: the frame over the whole client area, the panel 4 pixels inside it.
  void Paint(HWND dialog) const;
  // The colour query of the title control, after the default handling: red text on the panel.
  LRESULT ColourTitle(HDC dc) const;

 private:
  UniqueBrush frameBrush_;
  UniqueBrush panelBrush_;
  HBRUSH nullBrush_ = nullptr;
  UniqueFont titleFont_;
  UniqueFont bodyFont_;
};
