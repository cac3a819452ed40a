// One pad of the video edition's grid: the {{type}} pad in column {{columnId}}, line {{lineId}} of family {{family}}.
makeSamplePad("{{type}}", "{{columnId}}", "{{lineId}}", "{{family}}", true);
