// Written by tools/maps-content/textbook.py; edit the tool, not this file.
#include "maps/menu.h"

namespace maps {

// The table is built inside the initializer of a function-local static, so the first call pays for
// it and C++ guarantees that it is built once even if threads race. Later calls return a reference
// to the same const object, so callers may keep pointers into its lists.
const Menu::Table& Menu::Units() {
  static const Table table = [] {
    Table t;
    // Order is data here: a unit's place in the list and each character's place in its string give
    // the position. Seven characters put this unit at positions 0 to 6; adding one would move
    // everything after it, volume 2 included, up by one.
    t.volume1.push_back(Unit(u"识字.1", u"天地人你我他#"));
    t.volume1.push_back(Unit(u"识字.2", u"的一了是不在有#"));
    t.volume1.push_back(Unit(u"识字.3", u"这们来个上大著#"));
    // A mark takes a position like any character. This unit covers 23 to 32, with its tests at 27
    // and 32, which are lessons 28 and 33.
    t.volume1.push_back(Unit(u"识字.4", u"日月水火#山石田禾#"));
    t.volume1.push_back(Unit(u"识字.5", u"着就到说和要里#"));
    t.volume1.push_back(Unit(u"语文园地.1", u"么也去那得#"));
    // A unit need not hold a test: this one covers just 47 and 48, and the next starts at 49.
    t.volume1.push_back(Unit(u"拼音.3", u"爸妈"));
    t.volume1.push_back(Unit(u"拼音.4", u"主会时#"));
    t.volume1.push_back(Unit(u"拼音.5", u"出下"));
    t.volume1.push_back(Unit(u"拼音.6", u"国过"));
    // The mark may also stand inside a unit without closing it: 57 is 子, 58 the test, and 59 to 62
    // are characters again.
    t.volume1.push_back(Unit(u"拼音.7", u"子#字词语句"));
    t.volume1.push_back(Unit(u"拼音.8", u"为好#"));
    t.volume1.push_back(Unit(u"语文园地.2", u"以看可还都#"));
    t.volume1.push_back(Unit(u"拼音.9", u"学没起能#"));
    t.volume1.push_back(Unit(u"拼音.10", u"多年小"));
    t.volume1.push_back(Unit(u"拼音.11", u"把家#"));
    t.volume1.push_back(Unit(u"拼音.12", u"发动对"));
    t.volume1.push_back(Unit(u"拼音.13", u"用中又作#"));
    t.volume1.push_back(Unit(u"课文.1", u"同民自样想#面成她义后#"));
    t.volume1.push_back(Unit(u"课文.2", u"经产十什道#进现只儿点#"));
    t.volume1.push_back(Unit(u"课文.3", u"头种从甚#些很然前见#"));
    t.volume1.push_back(Unit(u"课文.4", u"老事方分#于开而心两#"));
    t.volume1.push_back(Unit(u"语文园地.4", u"走行长高象三#"));
    t.volume1.push_back(Unit(u"识字.6", u"当它回给实#问全部几二#"));
    t.volume1.push_back(Unit(u"识字.7", u"命正定党手力#己机气意向所#"));
    t.volume1.push_back(Unit(u"识字.8", u"知等社物理战#边话候但呢#"));
    t.volume1.push_back(Unit(u"识字.9", u"本声如呐使#之打叫外罢法#"));
    t.volume1.push_back(Unit(u"识字.10", u"眼情做身重#化革才间反已#"));
    t.volume1.push_back(Unit(u"语文园地.5", u"四最真业怎#"));
    t.volume1.push_back(Unit(u"课文.5", u"志听吧别级#放无路明先干#"));
    t.volume1.push_back(Unit(u"课文.6", u"因新量车文#阶代少五加解#"));
    t.volume1.push_back(Unit(u"课文.7", u"制政军度活#各住电比员第#"));
    t.volume1.push_back(Unit(u"课文.8", u"常关体建口#太次争原再#"));
    t.volume1.push_back(Unit(u"课文.9", u"吃变应果门#题条西光思由#"));
    t.volume1.push_back(Unit(u"课文.10", u"快利表东总#您合立百提吗#"));
    t.volume1.push_back(Unit(u"课文.11", u"被跟领结啊#决完平教队论#"));
    t.volume1.push_back(Unit(u"语文园地.7", u"许科其亲资#"));
    t.volume1.push_back(Unit(u"课文.12", u"者九展书内#更并呀哪导#"));
    t.volume1.push_back(Unit(u"课文.13", u"笑性白系造#斗相带万敌指#"));
    t.volume1.push_back(Unit(u"课文.14", u"界共接直便公#往农记线位认#"));
    t.volume1.push_back(Unit(u"语文园地.8", u"工厂医院生#"));
    // Volume 1 adds up to 356 entries, so this unit starts at position 356, lesson 357. Unit names
    // start over in volume 2, so a name alone does not identify a unit.
    t.volume2.push_back(Unit(u"识字.1", u"春冬风雪花飞入#霜吹落降飘游池#"));
    t.volume2.push_back(Unit(u"识字.2", u"义每研今世将#任孩根难区#觉群运办数究#"));
    t.volume2.push_back(Unit(u"识字.3", u"她望识写处#女治件流却#众半师通爱#"));
    t.volume2.push_back(Unit(u"识字.4", u"成开或拿八形步#此计必站特#设改受连切#"));
    // Characters from volume 1 come back here: 的 stands at position 7 and again at 430. A search
    // by character is therefore ambiguous, while a position is not.
    t.volume2.push_back(Unit(u"语文园地.1", u"的一了是不我在#"));
    t.volume2.push_back(Unit(u"课文.1", u"面于信谁强#该术且找远#算六满观早报坐#"));
    t.volume2.push_back(Unit(u"课文.2", u"想分热期济似#告够跑啦管#料感让讲#"));
    t.volume2.push_back(Unit(u"课文.3", u"样方与组统河越#爷服七色转死脸#"));
    t.volume2.push_back(Unit(u"课文.4", u"自事块确空船#务取场海极#质紧准整钱倒#"));
    t.volume2.push_back(Unit(u"语文园地.2", u"有人这他们来个#"));
    t.volume2.push_back(Unit(u"课文.5", u"民老基马团照千#品神刚怕轻#土劳树影保史#"));
    t.volume2.push_back(Unit(u"课文.6", u"同见细红习程#青近油容历清#"));
    t.volume2.push_back(Unit(u"课文.7", u"作前求送错目#村据片席夜较#响类验离底至#"));
    t.volume2.push_back(Unit(u"课文.8", u"又然张米备#买屋深器收#"));
    t.volume2.push_back(Unit(u"课文.9", u"中很名规咱#集需南胜布#病具须铁织装晚#"));
    t.volume2.push_back(Unit(u"课文.10", u"用些北睛及#况传友技房#哥消包际母坚#"));
    t.volume2.push_back(Unit(u"课文.11", u"对甚批谈何#市黑非忙赶#断汽族睡拉委速#"));
    t.volume2.push_back(Unit(u"语文园地.4", u"上地大著#着就你到#"));
    t.volume2.push_back(Unit(u"识字.5", u"动从低精兴#抗害围刻派答衣#"));
    t.volume2.push_back(Unit(u"识字.6", u"发种苦击交支#娘音严广脚压急#"));
    t.volume2.push_back(Unit(u"识字.7", u"家头坏草嘴#艺始帝破单#调专持增随#"));
    t.volume2.push_back(Unit(u"识字.8", u"工点帮安诉穿#城乎士请#联式阵伟议#"));
    t.volume2.push_back(Unit(u"语文园地.5", u"说和要里#么子也去#"));
    t.volume2.push_back(Unit(u"课文.12", u"天儿客金星般#积商复达#饭虫约参亮举#"));
    t.volume2.push_back(Unit(u"课文.13", u"把只育桥左#雨虽鱼毛兵#则忽节段推台卖#"));
    t.volume2.push_back(Unit(u"课文.14", u"小现易钢失#材愿靠皮岁#伙证父朋阳即误微#"));
    t.volume2.push_back(Unit(u"语文园地.6", u"那得主会#时出下国#"));
    t.volume2.push_back(Unit(u"课文.15", u"年进停示划局#背显欢夫引#息除画食温首#"));
    t.volume2.push_back(Unit(u"课文.16", u"多道图右号续层#呼留权灯敢密旧#"));
    t.volume2.push_back(Unit(u"课文.17", u"能什静另突#旁掉查跳护#久纪纸美助修#"));
    t.volume2.push_back(Unit(u"课文.18", u"起十喊冲存渐#喜球姑呵激令冷#"));
    t.volume2.push_back(Unit(u"语文园地.7", u"过为好以#看可还生#"));
    t.volume2.push_back(Unit(u"课文.19", u"没产势创弟念#沉注顶略古#评按律脑室#"));
    t.volume2.push_back(Unit(u"课文.20", u"学经搞乡唱府读#简价板养县校烈#"));
    t.volume2.push_back(Unit(u"课文.21", u"都后沙惊章视#采维血姐慢#故木怪钟省#"));
    // The last unit covers 936 to 945; Menu::At gives the mark from 946 on.
    t.volume2.push_back(Unit(u"语文园地.8", u"卫刷梳巾#擦皂澡盆#"));
    // Must follow the last push_back: until it runs, end positions are 0, and the first unit's
    // FirstPosition would be -7.
    Number(t);
    return t;
  }();
  return table;
}

}  // namespace maps
