// Named messages between the skin's scripts: Message(object) gives the object an identity on first
// use and returns bind, unbind and trigger for the messages bound on it.
var Message = (function () {
    var nextIdentity = 1;
    var handlersByIdentity = {};

    return function (target) {
        if (target.__messageIdentity === undefined)
            Object.defineProperty(target, "__messageIdentity", { value: nextIdentity++, enumerable: false });
        var identity = target.__messageIdentity;
        var handlers = handlersByIdentity[identity] || (handlersByIdentity[identity] = {});

        return {
            // Adds the handler for the named message unless it is bound already.
            bind: function (name, handler) {
                var list = handlers[name] || (handlers[name] = []);
                if (list.indexOf(handler) < 0)
                    list.push(handler);
            },
            unbind: function (name, handler) {
                var list = handlers[name];
                if (list === undefined)
                    return;
                var index = list.indexOf(handler);
                if (index >= 0)
                    list.splice(index, 1);
            },
            // Calls the bound handlers in binding order with an event record and the data's items.
            trigger: function (name, data) {
                var list = (handlers[name] || []).slice();
                var event = { target: target, name: name };
                var args = [event].concat(data === undefined ? [] : data);
                for (var i = 0; i < list.length; ++i)
                    list[i].apply(target, args);
            }
        };
    };
})();
