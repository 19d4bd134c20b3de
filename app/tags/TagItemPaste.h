#pragma once
// Tag items pasted into a tag: each item a reference (folder, deposit name) appended to the tag.
#include "app/tags/ItemPaste.h"

class TagStore;

// Stops at the first item whose deposit name the tag already holds: what came before stays added.
ItemPasteResult PasteTagItems(TagStore& store, const ItemPasteInput& input);
