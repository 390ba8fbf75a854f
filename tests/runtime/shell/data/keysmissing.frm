[缺键Form]
TempletHeight=200

[ILabelName]
标签=

[ILabel0]
Left=30

[IEditName]
框=

[IEdit0]
FieldName=姓名

[IMemoName]
备注=

[IMemo0]

[IImageName]
图=

[IImage0]
Bottom=90
