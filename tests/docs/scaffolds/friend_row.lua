-- The row module the page's template names, as an empty view.
package.preload["ui.friend_row"] = function() return {} end
