#!/usr/bin/perl
# Files f1000.bin .. f1999.bin of random bytes in DIR for the import kill runs: every hundredth is BIG bytes
# (plus its number), the others 1000 + (number * STEP) % SPREAD bytes.
# Usage: make_import_files.pl DIR BIG STEP SPREAD
use strict;
use warnings;
my ($dir, $big, $step, $spread) = @ARGV;
open(my $random, "<", "/dev/urandom") or die "/dev/urandom: $!";
for my $i (1000 .. 1999) {
  my $size = $i % 100 == 10 ? $big + $i : 1000 + ($i * $step) % $spread;
  read($random, my $bytes, $size) == $size or die "short read";
  open(my $file, ">", "$dir/f$i.bin") or die "$dir/f$i.bin: $!";
  print $file $bytes;
  close($file) or die "$dir/f$i.bin: $!";
}
