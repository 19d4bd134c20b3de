#pragma once
// The toolkit registers every namespace a packet declares in a table that lives as long as the process and
// never shrinks, and binding a prefix already taken to a new namespace makes it try numbered prefixes one by
// one: left alone, each packet read makes the next slower. So a namespace the toolkit does not know reaches it
// as a stand-in, one of a fixed few registered once, and the table keeps its size whatever the process reads.
// Properties of such namespaces are shown nowhere; a packet written back gets its own namespaces again.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The raw declared value each stand-in of one parse took the place of, by stand-in number.
using XmpStandIns = std::vector<std::string>;

// The packet with the value of each declaration in `declared` (views into `packet`, as CheckXmpPacketBounds
// gives them) that the toolkit does not know replaced by a stand-in, one per distinct value; `standIns`
// receives what they stand for. False when the packet needs more stand-ins than there are.
bool ReplaceUnknownNamespaces(std::string_view packet, const std::vector<std::string_view>& declared,
                              std::string& replaced, XmpStandIns& standIns);
// A packet the toolkit serialised with each stand-in's declaration holding again what it stands for; false
// when it declares a stand-in `standIns` does not know, which would lose a namespace.
bool RestoreUnknownNamespaces(std::string_view serialised, const XmpStandIns& standIns, std::string& restored);
// How many stand-ins there are.
size_t XmpStandInCount();
