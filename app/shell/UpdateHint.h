// What changed, as the views' update handlers receive it; every view decides from the hint what to refill.
#pragma once

enum UpdateHint : int {
    kHintNone = 0,
    kHintPictureLoaded = 1025,
    kHintFolderChanged = 1026,
    kHintSelectDeposit = 1027,
    kHintArchiveChanged = 1028,
    kHintContentChanged = 1029,
    kHintViewChanged = 1030,
    kHintTagChanged = 1037,
    kHintSelectTagItem = 1038,
    kHintTagsChanged = 1039,
    kHintTagItemsChanged = 1040,
    kHintCategoryChanged = 1041,
    kHintSelectCategoryItem = 1042,
    kHintCategoriesChanged = 1043,
    kHintCategoryItemsChanged = 1044,
};
