// One pad of the grids: the {{type}} pad in column {{columnId}}, line {{lineId}} of family {{family}}.
makeSamplePad("{{type}}", "{{columnId}}", "{{lineId}}", "{{family}}");
