// Small helpers every other script may use.

// Swaps the component's class "visible" for "invisible", or back.
function setInvisible(componentId, invisible) {
    if (invisible)
        modifyClasses(componentId, "visible", "invisible");
    else
        modifyClasses(componentId, "invisible", "visible");
}
