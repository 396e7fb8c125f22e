// Writes the almanac rows of the template database (table DAYS), one line per day from
// 2008-01-01 through 2050-12-31, as tab-separated UTF-8 text with a header line:
//   GONGLI NONGLI JIEQI YI JI CHENG CHONG TAI ZHENG SHA
// Run `npm install` once, then `npm run generate` (or `node generate.js OUTPUT`).
'use strict';

const fs = require('fs');
const { Solar } = require('lunar-javascript');

const FIRST_DAY = { year: 2008, month: 1, day: 1 };
const LAST_DAY = '2050-12-31';
const COLUMNS = ['GONGLI', 'NONGLI', 'JIEQI', 'YI', 'JI', 'CHENG', 'CHONG', 'TAI', 'ZHENG', 'SHA'];

// A field never holds a tab or a line break, so the file stays one row per line.
function clean(text) {
  return String(text).replace(/[\t\r\n]+/g, ' ').trim();
}

function dayRow(solar) {
  const lunar = solar.getLunar();
  return [
    solar.toYmd(),
    // 戊子年正月初一; a leap month reads 闰四月.
    `${lunar.getYearInGanZhi()}年${lunar.getMonthInChinese()}月${lunar.getDayInChinese()}`,
    // Only the day on which a solar term begins names it.
    lunar.getJieQi(),
    lunar.getDayYi().join(' '),
    lunar.getDayJi().join(' '),
    // 建除十二值星
    lunar.getZhiXing(),
    // the animal the day clashes with, e.g. (辛未)羊
    lunar.getDayChongDesc(),
    // 每日胎神占方
    lunar.getDayPositionTai(),
    // 正冲: the stem and branch the day clashes with directly
    lunar.getDayChongGan() + lunar.getDayChong(),
    // 煞方
    lunar.getDaySha(),
  ].map(clean);
}

function main() {
  const output = process.argv[2] || '../../data/template/almanac.tsv';
  const lines = [COLUMNS.join('\t')];
  let solar = Solar.fromYmd(FIRST_DAY.year, FIRST_DAY.month, FIRST_DAY.day);
  for (;;) {
    lines.push(dayRow(solar).join('\t'));
    if (solar.toYmd() === LAST_DAY) break;
    solar = solar.next(1);
  }
  fs.writeFileSync(output, lines.join('\n') + '\n', 'utf8');
  console.log(`wrote ${lines.length - 1} days to ${output}`);
}

main();
