; 员工卡片，界面设计器存成的GB18030文件
[员工Form]
TempletWidth=520
TempletHeight=300
Color=15263976

[ILabelName]
ILabel0=员工卡片
ILabel1=姓名
ILabel2=入职日期
ILabel3=所在部门

[ILabel0]
Left=10
Top=8
Right=510
Bottom=34
FontName=宋体
FontSize=14
FontColor=128
fsBold=1
fsItalic=0
fsUnderline=0
Name=标题
Text=员工卡片
Alignment=1

[ILabel1]
Left=20
Top=50
Right=90
Bottom=66
Text=姓名
Alignment=2

[ILabel2]
Left=20
Top=82
Right=90
Bottom=98
Text=入职日期
Alignment=2

[ILabel3]
Left=20
Top=114
Right=90
Bottom=130
Text=所在部门
Alignment=2

[IEditName]
IEdit0=姓名
IEdit1=入职日期
IEdit2=部门
IEdit3=备用
IEdit4=编号

[IEdit0]
Left=96
Top=46
Right=256
Bottom=68
FontName=宋体
FontSize=9
Name=姓名框
Text=设计时的文字
TableName=员工
FieldName=姓名

[IEdit1]
Left=96
Top=78
Right=256
Bottom=100
TableName=员工
FieldName=入职日期

[IEdit2]
Left=96
Top=110
Right=256
Bottom=132
TableName=员工
FieldName=部门

[IEdit3]
Left=96
Top=142
Right=256
Bottom=164

[IEdit4]
Left=300
Top=46
Right=400
Bottom=68
fsItalic=1
TableName=员工
FieldName=编号

[IMemoName]
IMemo0=简历

[IMemo0]
Left=20
Top=180
Right=400
Bottom=280
FieldName=简历

[IImageName]
IImage0=照片

[IImage0]
Left=410
Top=80
Right=510
Bottom=200
FieldName=照片
