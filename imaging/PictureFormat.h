#pragma once

// Picture format ids. The numbers are stored and exchanged (item types, picture tables), so they never change.
enum PictureFormat : int {
  kFormatUnknown = 0,
  kFormatBmp = 1,
  kFormatGif = 2,
  kFormatJpeg = 3,
  kFormatPng = 4,
  kFormatIco = 5,
  kFormatTiff = 6,
  kFormatTga = 7,
  kFormatPcx = 8,
  kFormatWbmp = 9,
  kFormatWmf = 10,
  kFormatJp2 = 11,
  kFormatJpc = 12,
  kFormatPgx = 13,
  kFormatPnm = 14,
  kFormatRas = 15,
  kFormatMng = 17,
  kFormatSka = 18,
  kFormatRaw = 19,
};
