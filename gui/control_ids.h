// The object names of kelmuxw's controls: "ctl" followed by the control's
// number in its window's dialog template, so that tests and people find every
// control by the name it has always had. The same number may stand for two
// controls in two windows; each gets the name of what it is here.
#pragma once

namespace ctl {

// Every dialog.
inline constexpr char kOk[] = "ctl1";
inline constexpr char kCancel[] = "ctl2";

// The four list pages.
inline constexpr char kFileList[] = "ctl1012";
inline constexpr char kAdd[] = "ctl1013";
inline constexpr char kDelete[] = "ctl1021";
inline constexpr char kClear[] = "ctl1022";
inline constexpr char kOutputFolder[] = "ctl1017";
inline constexpr char kBrowseFolder[] = "ctl1018";
inline constexpr char kOverwrite[] = "ctl1019";
inline constexpr char kStart[] = "ctl1003";

// DUV Convert.
inline constexpr char kMpegVideo[] = "ctl1023";
inline constexpr char kZms[] = "ctl1024";

// HEK Encode (File Type is also the Info page's).
inline constexpr char kFileType[] = "ctl1002";
inline constexpr char kRawSettings[] = "ctl1026";
inline constexpr char kAdpcm[] = "ctl1035";

// Mux ("Edit..." is also the Program Stream Setting dialog's).
inline constexpr char kAddNew[] = "ctl1041";
inline constexpr char kEdit[] = "ctl1042";

// Demux (the stream choice and number are also the Stream Setting dialog's).
inline constexpr char kStream[] = "ctl1014";
inline constexpr char kStreamNumber[] = "ctl1015";

// Info ("Save..." is also the Result dialog's).
inline constexpr char kFile[] = "ctl1000";
inline constexpr char kBrowseFile[] = "ctl1001";
inline constexpr char kShow[] = "ctl1003";
inline constexpr char kReport[] = "ctl1004";
inline constexpr char kSave[] = "ctl1005";

// "Processing...".
inline constexpr char kCaption[] = "ctl1006";
inline constexpr char kFileName[] = "ctl1007";
inline constexpr char kBatchLine[] = "ctl1008";
inline constexpr char kBatchBar[] = "ctl1009";
inline constexpr char kPhaseLine[] = "ctl1010";
inline constexpr char kPhaseBar[] = "ctl1011";

// "Result".
inline constexpr char kResultLog[] = "ctl1038";
inline constexpr char kCopy[] = "ctl1040";
inline constexpr char kClose[] = "ctl2";

// "Raw PCM Sample Format".
inline constexpr char k8Bit[] = "ctl1027";
inline constexpr char k16Bit[] = "ctl1028";
inline constexpr char kMono[] = "ctl1029";
inline constexpr char kStereo[] = "ctl1030";
inline constexpr char kLittleEndian[] = "ctl1031";
inline constexpr char kBigEndian[] = "ctl1032";
inline constexpr char kSigned[] = "ctl1036";
inline constexpr char kUnsigned[] = "ctl1037";
inline constexpr char kSampleRate[] = "ctl1033";

// "Program Stream Setting" (and the rate of "Stream Setting").
inline constexpr char kMaxPackSize[] = "ctl1043";
inline constexpr char kMinPackSize[] = "ctl1045";
inline constexpr char kRate[] = "ctl1064";
inline constexpr char kStreamList[] = "ctl1049";
inline constexpr char kAddStream[] = "ctl1050";
inline constexpr char kDeleteStream[] = "ctl1052";

// "Stream Setting".
inline constexpr char kSourceFile[] = "ctl1053";
inline constexpr char kBrowseSource[] = "ctl1054";
inline constexpr char kMaxPacketSize[] = "ctl1059";
inline constexpr char kMinPacketSize[] = "ctl1062";

// Controls without a number: the Info page's Play and the Preview window.
inline constexpr char kPlay[] = "infoPlay";
inline constexpr char kPreviewPicture[] = "previewPicture";
inline constexpr char kPreviewPlay[] = "previewPlay";
inline constexpr char kPreviewSlider[] = "previewSlider";
inline constexpr char kPreviewStepBack[] = "previewStepBack";
inline constexpr char kPreviewStepForward[] = "previewStepForward";
inline constexpr char kPreviewPosition[] = "previewPosition";
inline constexpr char kPreviewSound[] = "previewSound";
inline constexpr char kPreviewMute[] = "previewMute";

} // namespace ctl
