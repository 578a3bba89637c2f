/*
 * Holds the texts the progress timer shows and computes the percentage text and the rotating
 * status line. AdvanceStatusLine keeps all its state in the caller's StatusLine, so each tick must
 * pass the same object.
 */
#include "app/progress_status.h"

#include <cstdio>

const char* const kPromotionalLines[kPromotionalLineCount] = {
    "全行业最彻底的永久免费平台",
    "别人高价指标功能  永久免费",
    "别人高价主力资金分析功能  永久免费",
    "别人高价基金、QFII、私募跟庄功能  永久免费",
    "金牛炒股大赛10大高手实时持仓  永久免费",
    "主流股票软件付费功能  永久免费是我们的承诺",
};

const char kNetworkFailureLine[] = "连接服务器失败，请检查网络。网络正常后，系统将自动进行安装。";

std::string FormatProgressText(float fraction) {
  const int percent = static_cast<int>(static_cast<double>(fraction) * 100.0);
  char text[32];
  std::snprintf(text, sizeof text, "...%d%%", percent);
  return text;
}

void AdvanceStatusLine(StatusLine& line, uint32_t nowTick, bool networkFailed) {
  if (!line.rotationStarted) {
    line.rotationStarted = true;
    line.lastRotationTick = nowTick;
  }
  if (networkFailed) {
    line.statusText = kNetworkFailureLine;
    return;
  }
  if (static_cast<uint32_t>(nowTick - line.lastRotationTick) < kRotationPeriodMs) return;
  line.lastRotationTick = nowTick;
  line.statusText = kPromotionalLines[line.sloganIndex];
  line.sloganIndex = (line.sloganIndex + 1) % kPromotionalLineCount;
}
