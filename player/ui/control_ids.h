// The object names of Wavory's controls that carry a number of their window
// rather than a name: the progress window's caption and bar, and the help
// dialog's text and Exit button. The windows name their controls with these
// and tests find them by them.
#pragma once

inline constexpr char kProgressCaptionId[] = "ctl1001";
inline constexpr char kProgressBarId[] = "ctl1002";
inline constexpr char kHelpExitId[] = "ctl1003";
inline constexpr char kHelpTextId[] = "ctl1004";
