#pragma once
// The fixed texts and captions of the pipeline's message boxes.

namespace talvo {

inline constexpr const char* kNotBitmapText = "ビットマップファイルじゃないよ（-ω-）";
inline constexpr const char* kLoadFailedText = "なんか変なものが渡されたよ（-ω-）";
inline constexpr const char* kSomeFailedText = "全て正常に処理が終了しませんでした（-ω-）";
inline constexpr const char* kAllDoneText = "全て処理が終了しました！（・ω・）";
inline constexpr const char* kErrorCaption = "エラー";
inline constexpr const char* kReportCaption = "報告";

}  // namespace talvo
