#pragma once

#include "Canvas.h"

// The glyphs of the sixteen feature buttons. Each paints into a 40 x 40 box at the origin;
// the badge around it is drawn by DrawFeatures.
namespace Paint::Glyph {

void Wizard(QPainter& p);      // 1 结婚向导: a signpost
void TaskList(QPainter& p);    // 2 事项管理: a clipboard with ticks
void Budget(QPainter& p);      // 3 预算管理: coins and the yen sign
void Preparers(QPainter& p);   // 4 筹备人员: a team of three
void Assignments(QPainter& p); // 5 人员分工: a person handed a list
void Chat(QPainter& p);        // 6 在线交流: two speech bubbles
void Announce(QPainter& p);    // 7 婚礼告白: a megaphone sending hearts
void Merchants(QPainter& p);   // 8 商家查询: a shop under a magnifier
void Guests(QPainter& p);      // 9 客人名单: an address card
void CashGifts(QPainter& p);   // 10 红包记账: a red envelope
void Almanac(QPainter& p);     // 11 选择吉日: a calendar with a marked day
void Seating(QPainter& p);     // 12 坐席安排: a round table with chairs
void Album(QPainter& p);       // 13 婚礼相册: a camera
void Invitation(QPainter& p);  // 14 电子喜帖: an envelope with a heart seal
void Forum(QPainter& p);       // 15 婚礼论坛: a discussion
void SignIn(QPainter& p);      // 16 婚礼签到: a sign-in book and a pen

} // namespace Paint::Glyph
