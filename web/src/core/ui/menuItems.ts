/** The items that keyboard navigation of an anchored menu visits. */
export const MENU_ITEM_SELECTOR = '[role="menuitem"]:not([disabled]):not([aria-disabled="true"])';
