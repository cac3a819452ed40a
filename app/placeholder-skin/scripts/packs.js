// The pack a row of the pack browser loaded last (0 before the first), once the session has it.
var loadedPackId = 0;

function loadPack(id) {
    dispatchIntegerControl('fam(Session)[0x1].SamplePackId', id);
    loadedPackId = id;
}
